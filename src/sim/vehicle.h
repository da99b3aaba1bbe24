// Kestrune vehicle kinds: the numbers that make a car and a motorbike drive, collide and
// carry their riders, shared by the vehicle rules and whoever draws or explains them.
#pragma once
#include <cstdint>

struct VehicleDef {
  int seats;
  int32_t hp;          // health when placed
  float top;           // top speed forward, m/s
  float accel;         // m/s^2 from rest at full throttle
  float steerFactor;   // turn rate at full steering and speed, rad/s
  float grip;          // per second: how fast the velocity follows the heading
  int circles;         // collision circles along the axis
  float circleAt[3];   // their offsets along the heading
  float circleRadius;
  float runOverReach;  // horizontal distance at which a pedestrian is run over
  float seatHeight;
  float size;          // taken off the distance when looking for the nearest vehicle
  float seatSide[4];   // seat offsets: lateral, along (cos yaw, 0, -sin yaw)
  float seatBack[4];   //               rearward, along (sin yaw, 0, cos yaw)
};

// Kind 0 the car, 1 the motorbike; any other kind is treated as a car.
const VehicleDef& VehicleDefOf(int kind);

constexpr float kVehicleReverseTop = 8;
constexpr float kVehicleBrake = 26;         // m/s^2 braking against the motion
constexpr float kVehicleHandbrakeGrip = 1.6f;
constexpr float kVehicleBlastRadius = 7;
constexpr float kVehicleBlastDamage = 110;  // at the centre, falling off linearly to the radius
constexpr float kVehicleWreckBurn = 30;
