// Kestrune models: the material table, the model text parser, the loaders (model pack or
// a models folder with index.txt) and the lookups by index and name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/types.h"

// One triangle corner.
struct MVert {
  float x = 0, y = 0, z = 0;
  uint8_t mat = 0;  // material id: a kMats row or one of the special ids below
  uint8_t mag = 0;  // 1 when the corner belongs to the weapon's magazine
};

// One collision box in model space; flag is carried into the map box of a placed prop.
struct MBox {
  float x0 = 0, y0 = 0, z0 = 0;
  float x1 = 0, y1 = 0, z1 = 0;
  uint8_t flag = 0;
};

struct ModelData {
  std::string name;
  bool valid = false;        // at least one triangle
  std::vector<MVert> verts;  // three consecutive corners per triangle
  std::vector<MBox> boxes;
  Vec3 mins{1e9f, 1e9f, 1e9f};  // bounds of every vertex line of the text
  Vec3 maxs{-1e9f, -1e9f, -1e9f};
  std::vector<std::pair<std::string, float>> meta;
  std::vector<std::pair<std::string, Vec3>> points;
};

struct MatDef {
  const char* name;
  uint8_t r, g, b;
  uint8_t kind;  // surface pattern number of the surface shader
  float gloss;   // at least 0.45 makes the material shiny
};

constexpr int kMatCount = 41;
extern const MatDef kMats[kMatCount];

constexpr int kMatMetal = 21;
constexpr int kMatGlow = 200;
constexpr int kMatTeam = 201;
constexpr int kMatTeam2 = 202;
constexpr int kMatFlesh = 203;
constexpr int kMatPaint = 204;
constexpr int kMatSkin0 = 240;  // skin parts 0..3 are 240..243

// Largest model file LoadModelFile accepts.
constexpr long kMaxModelFile = 0x4000000;

// Every loaded model in load order; the index of a model is its position here.
extern std::vector<ModelData> g_models;

// Parses one model text (zero-terminated). out is reset first; true when at least one
// triangle was kept, otherwise out is left empty.
bool ParseModelText(const char* text, ModelData& out);
// Reads and parses one model file; false when it cannot be read or has no triangle.
bool LoadModelFile(const char* path, ModelData& out);
// Appends the models of a pack image to g_models; returns how many were appended.
// A damaged header yields none; a damaged entry ends the walk.
int LoadModelPack(const uint8_t* data, size_t size);
// Fills g_models once: from folder/index.txt when it exists, else from the linked pack.
// Returns the number of models; later calls only return the count.
int LoadAllModels(const char* folder);

int ModelCount();
const ModelData* GetModel(int index);  // nullptr when out of range
int ModelIndex(const char* name);      // -1 when not found
const ModelData* GetModelByName(const char* name);

// Material id for a usemtl name; unknown names give metal.
int MatIdByName(const char* name);
// Box turned about Y by quarter turns (any integer, taken modulo 4), then scaled about
// the origin; x and z come out in ascending order.
MBox RotateBox(const MBox& box, int quarterTurns, float scale);
