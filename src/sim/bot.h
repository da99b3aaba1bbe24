// Kestrune bots: the brain that writes a computer-controlled player's command each tick.
#pragma once

class World;
struct Player;

// Writes the bot's command for this tick (and turns its view) exactly as a human's input
// would be written; PlayerTick then carries it out under the same rules. Called by
// World::Update for every active bot, just before that bot's PlayerTick.
void UpdateBot(World& w, Player& p, float dt);
