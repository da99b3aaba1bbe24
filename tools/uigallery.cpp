// Kestrune UI gallery: every widget of the toolkit in each of its states (normal, hovered,
// pressed, disabled or a variant, focused or selected), panels, the backdrop and text with
// and without the Turkish font, laid out as the screens lay out theirs. The reference
// picture for every menu screen.
//   uigallery [--size W H] [--shot PATH] [--frames N] [--font auto|none|PATH] [--live]
// --shot saves frame N (default 20, drawn with a fixed 1/30 s step) in a hidden window and
// exits. --live lets
// the real mouse drive every widget instead of the scripted pointer of each state.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "ui/ui.h"
#include "uigallery.h"

namespace {

// frames is the frame saved by --shot; width and height set the starting window size.
struct Options {
  int width = 1280, height = 720;
  std::string shot;
  int frames = 20;
  std::string font = "auto";
  bool live = false;
};

// Any argument it does not know, or an option without its values, makes it return false, which
// main turns into the usage text. atoi gives 0 for text that is not a number, which then fails the
// range check of 320x200 up to 8192 on each side; frames must be above zero.
bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 2 < argc) {
      o.width = std::atoi(argv[++i]);
      o.height = std::atoi(argv[++i]);
    } else if (a == "--shot" && i + 1 < argc) {
      o.shot = argv[++i];
    } else if (a == "--frames" && i + 1 < argc) {
      o.frames = std::atoi(argv[++i]);
    } else if (a == "--font" && i + 1 < argc) {
      o.font = argv[++i];
    } else if (a == "--live") {
      o.live = true;
    } else {
      return false;
    }
  }
  return o.width >= 320 && o.height >= 200 && o.width <= 8192 && o.height <= 8192 && o.frames > 0;
}

const Color kGrey{170, 180, 196, 255};

// Values the widgets edit, kept between frames as a screen keeps its own.
struct State {
  char name[16] = "";
  char room[24] = "Kestrune Odası";
  char pass[24] = "gizli123";
  char longText[48] = "Çok uzun bir oda adı buraya sığmaz";
  char chat[100] = "selam millet";
  bool focus[5] = {false, false, false, false, true};
  float slider[5] = {0.35f, 0.6f, 0.2f, 0.0f, 1.0f};
  bool toggle[5] = {false, false, false, true, true};
  int seg[5] = {0, 1, 1, 2, 0};
};

// Frame draws the rows in a fixed order, and each widget reads the pointer set just before it, so
// every PointAt or UiSetPointer call must come directly before its widget.
class Gallery {
 public:
  Gallery(const Options& o) : opt_(o) {}

  void Frame(int frame, int w, int h) {
    frame_ = frame;
    // The scale is recomputed from the height on every frame, so resizing the window rescales the
    // whole layout.
    s_ = GalleryScale(h);
    DrawBackdrop(w, h, UiClock(), 0.6f);
    Header();
    Buttons();
    TextBoxes();
    Sliders();
    Toggles();
    Segments();
    Cards();
    Progress();
    Panels();
    Texts(w);
    // Clears the scripted pointer after the last widget, before the veil is drawn.
    UiSetPointer(nullptr);
    DrawTransitionVeil(w, h);
  }

 private:
  // The scripted pointer for a cell of a state column: away, over it, or held down on it
  // (the press itself lands on the first frame).
  void PointAt(int col, Rectangle r, float fx = 0.5f, float fy = 0.5f) {
    // In live mode the real mouse stays in place and nothing is scripted.
    if (opt_.live) return;
    UiPointer p;
    // Normal, disabled and focus columns get a pointer far off screen, so only the hover and press
    // columns touch their widget.
    p.pos = {-1000, -1000};
    if (col == kColHover || col == kColPress) p.pos = {r.x + fx * r.width, r.y + fy * r.height};
    if (col == kColPress) {
      p.down = true;
      // Held down on every frame but pressed only on frame 1, so the widget sees one press
      // followed by a hold; the slider's "dragging" caption depends on this.
      p.pressed = frame_ == 1;
    }
    UiSetPointer(&p);
  }
  void Away() { PointAt(kColNormal, {}); }

  Rectangle Cell(int row, int col) const { return GalleryCell(row, col, s_); }

  void Caption(int row, int col, const char* text) {
    const Rectangle r = Cell(row, col);
    Txt(text, r.x, r.y + r.height + 2 * s_, 11 * s_, {140, 148, 160, 255});
  }

  void Header() {
    Away();
    Txt("Arayüz galerisi", 24 * s_, 14 * s_, 30 * s_, kWhite);
    // The first character of UiFontFile() decides whether a font file is named or the built-in
    // font is described.
    std::string font = *UiFontFile() ? std::string("Yazı tipi: ") + UiFontFile()
                                     : std::string("Yazı tipi: yerleşik (Türkçe harfler dönüştürülür)");
    Txt(font.c_str(), 290 * s_, 26 * s_, 14 * s_, kGrey);
    const char* const heads[kGalleryColCount] = {"Normal", "Üzerinde", "Basılı", "Devre dışı / türü",
                                                 "Odakta / seçili"};
    for (int c = 0; c < kGalleryColCount; ++c) {
      const Rectangle r = Cell(0, c);
      Txt(heads[c], r.x, 56 * s_, 14 * s_, kAccent);
    }
    for (int row = 0; row < kGalleryRowCount; ++row) {
      const Rectangle r = Cell(row, 0);
      const float size = 15 * s_;
      Txt(kGalleryRows[row].name, 24 * s_, r.y + (r.height - size) / 2, size, kGrey);
    }
  }

  void Buttons() {
    for (int row : {kRowButton, kRowPrimary}) {
      const bool primary = row == kRowPrimary;
      for (int c = 0; c < kGalleryColCount; ++c) {
        const Rectangle r = Cell(row, c);
        UiPointer flash;
        // In scripted mode the press lands on frames - 3; with the default of 20 that is frame 17,
        // three frames before the saved picture.
        if (c == kColFocus && !opt_.live) {
          // The fifth button was clicked three frames before the picture: its flash.
          flash.pos = {r.x + r.width / 2, r.y + r.height / 2};
          flash.pressed = flash.down = frame_ == opt_.frames - 3;
          UiSetPointer(&flash);
        } else {
          PointAt(c, r);
        }
        const char* label = primary ? "Başlat" : "Ayarlar";
        // Only the disabled column is drawn with the button turned off.
        Button(r, label, c != kColDisabled, primary);
      }
      Caption(row, kColFocus, "tıklandı: parlama");
    }
  }

  void TextBoxes() {
    struct Box {
      char* buf;
      int cap;
      const char* hint;
      bool password;
      const char* caption;
    };
    const Box boxes[kGalleryColCount] = {
        {st_.name, sizeof st_.name, "Oyuncu adı", false, "boş: ipucu"},
        {st_.room, sizeof st_.room, "Oda adı", false, "metin"},
        {st_.pass, sizeof st_.pass, "şifre", true, "şifre, maskeli"},
        {st_.longText, sizeof st_.longText, "Oda adı", false, "uzun metin, kırpılır"},
        {st_.chat, sizeof st_.chat, "mesaj yaz", false, "odakta"},
    };
    for (int c = 0; c < kGalleryColCount; ++c) {
      const Rectangle r = Cell(kRowTextBox, c);
      PointAt(c, r);
      // The scripted press does not move the focus here; the real one does (--live).
      if (!opt_.live) st_.focus[c] = c == kColFocus;
      TextBox(r, boxes[c].buf, boxes[c].cap, st_.focus[c], boxes[c].hint, boxes[c].password);
      Caption(kRowTextBox, c, boxes[c].caption);
    }
  }

  void Sliders() {
    const char* const captions[kGalleryColCount] = {"", "", "sürükleniyor", "en küçük", "en büyük"};
    for (int c = 0; c < kGalleryColCount; ++c) {
      const Rectangle r = Cell(kRowSlider, c);
      PointAt(c, r, 0.5f, 0.7f);
      // In scripted mode the disabled and focus columns are pinned to the two ends each frame; the
      // others keep the value Slider returns.
      if (!opt_.live && c == kColDisabled) st_.slider[c] = 0;
      if (!opt_.live && c == kColFocus) st_.slider[c] = 1;
      st_.slider[c] = Slider(r, c % 2 ? "Görüş açısı" : "Fare hassasiyeti", st_.slider[c], 0, 1, "%.2f");
      Caption(kRowSlider, c, captions[c]);
    }
  }

  void Toggles() {
    const char* const captions[kGalleryColCount] = {"kapalı", "kapalı", "tıklandı: açıldı", "açık",
                                                    "açık"};
    for (int c = 0; c < kGalleryColCount; ++c) {
      const Rectangle r = Cell(kRowToggle, c);
      PointAt(c, r, 0.15f, 0.5f);
      // The focus column points at the toggle without pressing it, so it shows as hovered while
      // staying on.
      if (c == kColFocus && !opt_.live) {
        UiPointer p;
        p.pos = {r.x + 0.15f * r.width, r.y + r.height / 2};
        UiSetPointer(&p);
      }
      Toggle(r, "Tam ekran", st_.toggle[c]);
      Caption(kRowToggle, c, captions[c]);
    }
  }

  void Segments() {
    const char* const three[] = {"Kolay", "Orta", "Zor"};
    const char* const four[] = {"Oyun", "Grafik", "Ses", "Ağ"};
    const char* const captions[kGalleryColCount] = {"", "üzerinde: Zor", "tıklandı: Zor", "dört seçenek",
                                                    "seçili: Kolay"};
    for (int c = 0; c < kGalleryColCount; ++c) {
      const Rectangle r = Cell(kRowSegmented, c);
      // Five sixths across is the middle of the last of three segments, so hover and press land on
      // "Zor".
      PointAt(c, r, 5.0f / 6, 0.5f);
      if (c == kColDisabled) st_.seg[c] = Segmented(r, four, 4, st_.seg[c]);
      else st_.seg[c] = Segmented(r, three, 3, st_.seg[c]);
      Caption(kRowSegmented, c, captions[c]);
    }
  }

  void Cards() {
    const Color br{90, 200, 255, 255};
    for (int c = 0; c < kGalleryColCount; ++c) {
      const Rectangle r = Cell(kRowCard, c);
      PointAt(c, r);
      // The press and focus columns are drawn as selected cards.
      const bool selected = c == kColPress || c == kColFocus;
      if (c == kColDisabled) {
        Card(r, "Battle Royale",
             "Uçaktan atla, silah topla, araç sür. Daralan bölgede son kalan kazanır. Ada haritası.",
             false, br);
      } else {
        Card(r, "Herkes Tek", "Herkes herkese karşı. En çok öldüren kazanır.", selected, kAccent);
      }
    }
    Caption(kRowCard, kColPress, "üzerinde ve seçili");
    Caption(kRowCard, kColDisabled, "uzun açıklama");
  }

  void Progress() {
    Away();
    // Out-of-range fractions are passed on purpose; the captions name what each one should show.
    const float fractions[kGalleryColCount] = {0.001f, 0.35f, 0.7f, -1.0f, 1.5f};
    const char* const captions[kGalleryColCount] = {"0.001: yalnız zemin", "0.35", "0.7", "negatif",
                                                    "1.5: dolu"};
    const Color colours[kGalleryColCount] = {kAccent, kAccent, kTeamCol[1], kAccent, {140, 230, 140, 255}};
    for (int c = 0; c < kGalleryColCount; ++c) {
      ProgressBar(Cell(kRowProgress, c), fractions[c], colours[c]);
      Caption(kRowProgress, c, captions[c]);
    }
  }

  void Panels() {
    Away();
    Rectangle r = Cell(kRowPanel, 0);
    Panel(r, {18, 20, 24, 235});
    Txt("Panel", r.x + 12 * s_, r.y + 12 * s_, 16 * s_, kWhite);
    r = Cell(kRowPanel, 1);
    Panel(r, {14, 18, 26, 240});
    Txt("OYUN MODU", r.x + 12 * s_, r.y + 12 * s_, 14 * s_, kAccent);
    r = Cell(kRowPanel, 2);
    PanelGlass(r, 1);
    Txt("Cam panel", r.x + 12 * s_, r.y + 12 * s_, 16 * s_, kWhite);
    r = Cell(kRowPanel, 3);
    PanelGlass(r, 0.5f);
    Txt("Cam panel, yarım", r.x + 12 * s_, r.y + 12 * s_, 16 * s_, {255, 255, 255, 128});
    r = Cell(kRowPanel, 4);
    DrawShadowRect(r, 0.1f, 10, 120);
    DrawRectangleRounded(r, 0.1f, 8, {26, 31, 41, 255});
    // Two swatches, each half the width less 12 units, give an 8-unit margin on each side and an
    // 8-unit gap between them (units scaled by s_).
    const float half = r.width / 2 - 12 * s_;
    DrawRectangleRounded({r.x + 8 * s_, r.y + 30 * s_, half, 34 * s_}, 0.3f, 6, kTeamCol[0]);
    DrawRectangleRounded({r.x + r.width / 2 + 4 * s_, r.y + 30 * s_, half, 34 * s_}, 0.3f, 6, kTeamCol[1]);
    Txt("Gölge, takım renkleri", r.x + 8 * s_, r.y + 8 * s_, 14 * s_, kWhite);
  }

  void Texts(int w) {
    Away();
    const char* const sample = "Çağrı Işık Öğüt Şükrü Ülkü  •  Hızlı Maç → Başlat  •  İptal";
    const float size = 22 * s_;
    float y = kGalleryTextY * s_;
    Txt(UiHasTurkishFont() ? "Türkçe yazı tipi:" : "Yerleşik yazı tipi:", 24 * s_, y + 4 * s_,
        13 * s_, kGrey);
    Txt(sample, 180 * s_, y, size, kWhite);
    TxtR("sağa yaslı", w - 24 * s_, y, 14 * s_, kAccent);
    y += 36 * s_;
    // The fallback font is on only for this one line and is turned off again, so later frames draw
    // with the normal font.
    UiUseFallbackFont(true);
    Txt("Türkçe harfsiz:", 24 * s_, y + 4 * s_, 13 * s_, kGrey);
    Txt(sample, 180 * s_, y, size, kWhite);
    TxtR("sağa yaslı", w - 24 * s_, y, 14 * s_, kAccent);
    UiUseFallbackFont(false);
  }

  Options opt_;
  State st_;
  int frame_ = 0;
  float s_ = 1;
};

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseOptions(argc, argv, opt)) {
    std::fprintf(stderr,
                 "usage: uigallery [--size W H] [--shot PATH] [--frames N] [--font auto|none|PATH] "
                 "[--live]\n");
    return 2;
  }
  // A --shot run uses a hidden window, since only the saved picture is wanted.
  unsigned flags = FLAG_WINDOW_RESIZABLE | FLAG_VSYNC_HINT | FLAG_MSAA_4X_HINT;
  if (!opt.shot.empty()) flags |= FLAG_WINDOW_HIDDEN;
  SetConfigFlags(flags);
  if (!InitWindow(opt.width, opt.height, "Kestrune UI")) return 1;
  if (opt.font == "auto") {
    UiInit();
  } else if (opt.font == "none") {
    UiInitFrom(nullptr, 0);
  } else {
    const char* one = opt.font.c_str();
    // A single path is passed as a one-element list of candidates.
    UiInitFrom(&one, 1);
  }
  std::printf("uigallery: yazi tipi %s\n", *UiFontFile() ? UiFontFile() : "(yerlesik)");
  std::fflush(stdout);

  Gallery gallery(opt);
  UiScreenChanged();
  int status = 0;
  // Frames count from 1, which is the frame on which PointAt's scripted press lands.
  for (int frame = 1; !WindowShouldClose(); ++frame) {
    const bool scripted = !opt.shot.empty();
    // A fixed 1/30 s step makes the saved frame depend only on its number, not on how fast the
    // machine runs.
    UiBeginFrame(scripted ? 1.0f / 30 : GetFrameTime());
    BeginDrawing();
    ClearBackground({52, 60, 74, 255});
    gallery.Frame(frame, GetScreenWidth(), GetScreenHeight());
    EndDrawing();
    // Saves at frame N and stops; a failed screenshot turns into exit status 1.
    if (scripted && frame == opt.frames) {
      if (!TakeScreenshot(opt.shot.c_str())) status = 1;
      break;
    }
  }
  UiShutdown();
  CloseWindow();
  return status;
}
