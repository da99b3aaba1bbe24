// Kestrune match runner: a top-down picture of one match (the map's boxes, where every bot
// went, where players died) written as a PNG, for judging how bots move.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "map/map.h"

class TrackPicture {
 public:
  // longSide: pixels along the longer side of the map's bounds.
  TrackPicture(const Map& m, int longSide);
  // One sample of a player's position; colour by id, team deathmatch sides in two hues.
  void Track(int id, int team, bool teams, Vec3 pos);
  // A death: a small red cross.
  void Death(Vec3 pos);
  // A place bots stood still for long: a yellow ring.
  void Mark(Vec3 pos);
  // The zone circle (battle royale), drawn thin.
  void Circle(float x, float z, float r);
  bool Save(const std::string& path) const;

 private:
  float X(float x) const { return (x - m_.minX) * scale_; }
  float Y(float z) const { return (m_.maxZ - z) * scale_; }
  void Put(int x, int y, uint8_t r, uint8_t g, uint8_t b, float a);
  void Fill(float x0, float z0, float x1, float z1, uint8_t r, uint8_t g, uint8_t b, float a);

  const Map& m_;
  float scale_ = 1;
  int w_ = 1, h_ = 1;
  std::vector<uint8_t> px_;
};
