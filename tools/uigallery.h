// Kestrune UI gallery layout: where each widget state sits, shared by the gallery tool and
// the test that checks its picture. Positions are in units of a 1280 x 720 window and are
// multiplied by the UI scale S = max(0.6, height / 720), as the screens do.
#pragma once
#include "platform/platform.h"

// The rows of the gallery; each row has five cells, one per state column.
enum GalleryRowId : int {
  kRowButton,
  kRowPrimary,
  kRowTextBox,
  kRowSlider,
  kRowToggle,
  kRowSegmented,
  kRowCard,
  kRowProgress,
  kRowPanel,
  kGalleryRowCount
};
// The columns: normal, hovered, pressed, disabled (or a variant), focused or selected.
enum GalleryColId : int { kColNormal, kColHover, kColPress, kColDisabled, kColFocus, kGalleryColCount };

struct GalleryRow {
  const char* name;
  float y, h;
};

constexpr GalleryRow kGalleryRows[kGalleryRowCount] = {
    {"Buton", 80, 40},          {"Birincil buton", 138, 40}, {"Metin kutusu", 196, 36},
    {"Kaydırıcı", 254, 42},     {"Anahtar", 314, 30},        {"Seçim", 362, 30},
    {"Kart", 412, 84},          {"İlerleme", 516, 10},       {"Panel", 548, 74},
};

inline float GalleryScale(int screenH) {
  const float s = screenH / 720.0f;
  return s > 0.6f ? s : 0.6f;
}

inline Rectangle GalleryCell(int row, int col, float s) {
  return {(180 + col * 214.0f) * s, kGalleryRows[row].y * s, 198 * s, kGalleryRows[row].h * s};
}

// The top of the two lines of text samples (Turkish font, then the fallback).
constexpr float kGalleryTextY = 640;
