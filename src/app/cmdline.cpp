// Kestrune command-line parsing.
#include "app/cmdline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Whole-text integer; false for empty text, trailing junk or a value beyond int.
bool ToInt(const char* s, int& out) {
  // Null and empty text are refused first, because strtol would leave end on the terminating NUL
  // and report 0 as a success.
  if (!s || !*s) return false;
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  // strtol skips leading white space and takes a sign, so " -5" reads as -5, while "5x" leaves end
  // on x and fails. The smallest value accepted is -2147483647.
  if (*end != 0 || v < -2147483647L || v > 2147483647L) return false;
  out = static_cast<int>(v);
  return true;
}

bool ToFloat(const char* s, float& out) {
  if (!s || !*s) return false;
  char* end = nullptr;
  float v = std::strtof(s, &end);
  // Same whole-text rule as ToInt. isfinite refuses "inf", "nan" and values too large for float,
  // such as 1e40, which strtof turns into infinity.
  if (*end != 0 || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// "a,b,c" of exactly n numbers.
template <typename T, typename F>
bool ToList(const char* s, T* out, int n, F conv) {
  std::string text(s ? s : "");
  size_t pos = 0;
  // A comma must follow each part except the last, which must have none. With n = 3, "1,2" fails
  // at i = 1 where no comma is found, and "1,2,3,4" fails at i = 2 where one is. Empty parts such
  // as "1,,3" fail in conv.
  for (int i = 0; i < n; i++) {
    size_t comma = text.find(',', pos);
    if ((comma == std::string::npos) != (i == n - 1)) return false;
    std::string part = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    if (!conv(part.c_str(), out[i])) return false;
    // After the last part, comma is npos and pos wraps around, but the loop ends there.
    pos = comma + 1;
  }
  return true;
}

void SetIfIn(int& field, int v, int lo, int hi) {
  // Values out of range are ignored rather than clamped, so --map 12 leaves the map at its
  // default.
  if (v >= lo && v <= hi) field = v;
}

}  // namespace

CmdLine ParseCmdLine(int argc, const char* const* argv) {
  CmdLine c;
  // Options are read left to right, and a repeat overwrites the earlier value. An unknown word is
  // skipped on its own, so the word after it is read as an option.
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    const bool has1 = i + 1 < argc;
    const char* v = has1 ? argv[i + 1] : nullptr;
    int n = 0;
    float f = 0;
    // Flag options are tested first because they take no argument. Any other option that is the
    // last word is dropped by the has1 test.
    if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) c.help = true;
    else if (!std::strcmp(a, "--play")) c.play = true;
    else if (!std::strcmp(a, "--account")) c.account = true;
    else if (!std::strcmp(a, "--online")) c.online = true;
    else if (!std::strcmp(a, "--lite")) c.lite = true;
    else if (!std::strcmp(a, "--host")) c.host = true;
    else if (!has1) continue;  // every other option takes an argument
    else if (!std::strcmp(a, "--map")) { i++; if (ToInt(v, n)) SetIfIn(c.map, n, 0, 9); }
    else if (!std::strcmp(a, "--mode")) { i++; if (ToInt(v, n)) SetIfIn(c.mode, n, 0, 3); }
    else if (!std::strcmp(a, "--screen")) { i++; if (ToInt(v, n)) SetIfIn(c.screen, n, 0, 6); }
    else if (!std::strcmp(a, "--hub")) { i++; if (ToInt(v, n)) SetIfIn(c.hub, n, 0, 4); }
    else if (!std::strcmp(a, "--hubopen")) { i++; if (ToInt(v, n)) c.hubOpen = n; }
    else if (!std::strcmp(a, "--quality")) { i++; if (ToInt(v, n)) SetIfIn(c.quality, n, 0, 3); }
    else if (!std::strcmp(a, "--size")) {
      // --size needs two words; with fewer left, parsing stops. Both are clamped, so --size 800
      // 99999 sets a height of 16384, and values below kMinSizeW or kMinSizeH are raised to them.
      if (i + 2 >= argc) { i = argc; continue; }
      int w = 0, h = 0;
      if (ToInt(argv[i + 1], w) && ToInt(argv[i + 2], h)) {
        c.width = std::clamp(w, kMinSizeW, 16384);
        c.height = std::clamp(h, kMinSizeH, 16384);
      }
      // Both words are consumed even when one fails to parse, so a bad size is never reread as an
      // option.
      i += 2;
    } else if (!std::strcmp(a, "--loadout")) {
      i++;
      int l[3];
      // The three numbers are copied only when all of them parse, and they are not range-checked
      // here.
      if (ToList(v, l, 3, ToInt)) {
        c.hasLoadout = true;
        std::copy(l, l + 3, c.loadout);
      }
    } else if (!std::strcmp(a, "--skin")) { i++; if (ToInt(v, n)) SetIfIn(c.skin, n, 0, 63); }
    else if (!std::strcmp(a, "--slot")) { i++; if (ToInt(v, n)) SetIfIn(c.slot, n, 0, 3); }
    else if (!std::strcmp(a, "--tp")) {
      i++;
      float p[3];
      // A position such as --tp 1.5,30,-2 is read as three floats. Again, nothing is stored unless
      // all three parse.
      if (ToList(v, p, 3, ToFloat)) {
        c.hasTp = true;
        std::copy(p, p + 3, c.tp);
      }
    } else if (!std::strcmp(a, "--keys")) { i++; if (ToInt(v, n)) c.keys = n & 15; }
    else if (!std::strcmp(a, "--cam")) { i++; if (ToInt(v, n)) c.cam = n; }
    else if (!std::strcmp(a, "--act")) {
      // Same two-word rule as --size, but the frame and action are stored as given, without
      // clamping.
      if (i + 2 >= argc) { i = argc; continue; }
      int fr = 0, act = 0;
      if (ToInt(argv[i + 1], fr) && ToInt(argv[i + 2], act)) {
        c.actFrame = fr;
        c.action = act;
      }
      i += 2;
    } else if (!std::strcmp(a, "--frames")) { i++; if (ToInt(v, n)) c.frames = std::max(1, n); }
    else if (!std::strcmp(a, "--shot")) { i++; c.shot = v; }
    else if (!std::strcmp(a, "--rec")) { i++; if (ToInt(v, n)) c.rec = std::clamp(n, 0, 100000); }
    else if (!std::strcmp(a, "--spin")) { i++; if (ToFloat(v, f)) c.spin = f; }
    else if (!std::strcmp(a, "--pitch")) { i++; if (ToFloat(v, f)) c.pitch = f; }
    else if (!std::strcmp(a, "--connect")) { i++; c.connect = v; }
    else if (!std::strcmp(a, "--port")) { i++; if (ToInt(v, n)) SetIfIn(c.port, n, 0, 65535); }
  }
  return c;
}

// Returns one string literal, so the pointer stays valid for the whole run.
const char* CmdLineHelp() {
  return "Kullanim: kestrune [secenekler]\n"
         "\n"
         "Mac:\n"
         "  --play               hemen yerel bir mac baslat\n"
         "  --mode N             mod: 0 takim olum maci, 1 herkes tek, 2 silah oyunu, 3 battle royale\n"
         "  --map N              harita 0..7, 9 rastgele (battle royale hep Ada'da oynanir)\n"
         "  --slot N             --play ile baslangic silah yuvasi (0..3)\n"
         "  --tp X,Y,Z           --play ile oyuncuyu bu noktaya koy (Y > 20: serbest dusus)\n"
         "  --keys BITS          her komuta eklenen basili tuslar: 1 egil, 2 kos, 4 ileri, 8 ates\n"
         "  --cam N              kamera: 1 ucuncu sahis\n"
         "  --act KARE EYLEM     macin o karesinde: 1 sarjor, 2 silahi incele, 3/5 kullan, 4 duraklat\n"
         "  --loadout A,B,C      0..2 yuvalarinin silahlari\n"
         "  --skin N             N kaplamasini ver ve tak\n"
         "\n"
         "Ag:\n"
         "  --host               --play macini oda olarak ac (UDP portu --port, 27015)\n"
         "  --connect ADRES[:PORT] baslarken bu odaya katil (port verilmezse --port)\n"
         "  --port N             odanin portu (27015; --host ile 0: bos bir port)\n"
         "\n"
         "Ekran:\n"
         "  --screen N           ilk ekran (0..6)\n"
         "  --account, --online  hesap ya da cevrimici odalar ekraniyla basla\n"
         "  --hub N, --hubopen N envanter sekmesi\n"
         "  --quality N          grafik kalitesi 0..3 (0 hafif mod)\n"
         "  --lite               hafif mod (coklu ornekleme yok)\n"
         "  --size W H           pencere boyutu\n"
         "\n"
         "Kayit:\n"
         "  --frames N           --shot karesi ve --rec oncesi isinma karesi (150)\n"
         "  --shot DOSYA         N. karede ekran goruntusu al ve cik\n"
         "  --rec N              isinmadan sonra N kareyi f0001.png... olarak kaydet ve cik\n"
         "  --spin R             kayitta her kare bakis yonune eklenir\n"
         "  --pitch R            kayitta bakis egimi (90'dan kucukse)\n"
         "  --help               bu metni yaz ve cik\n";
}
