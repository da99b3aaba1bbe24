// Kestrune sound check: renders every effect to a 16-bit mono WAV file exactly as the
// mixer receives it, prints its length, peak, loudness and edges, and renders a short
// stereo scene through the real mixer (shots around the listener, far away, the knife,
// the zone chime) so the 3D placement can be heard too.
// Usage: sfxrender [--out DIR]   (default DIR ".")
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio.h"

namespace {

void Put16(std::vector<unsigned char>& b, unsigned v) {
  b.push_back(static_cast<unsigned char>(v & 0xFF));
  b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
void Put32(std::vector<unsigned char>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

bool WriteWav(const std::string& path, const int16_t* pcm, size_t samples, int channels) {
  std::vector<unsigned char> b;
  const uint32_t bytes = static_cast<uint32_t>(samples * 2);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  Put32(b, 36 + bytes);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(b, 16);
  Put16(b, 1);  // PCM
  Put16(b, static_cast<unsigned>(channels));
  Put32(b, kSfxRate);
  Put32(b, static_cast<uint32_t>(kSfxRate * channels * 2));
  Put16(b, static_cast<unsigned>(channels * 2));
  Put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Put32(b, bytes);
  for (size_t i = 0; i < samples; ++i) Put16(b, static_cast<uint16_t>(pcm[i]));
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && ok;
}

double Db(double v) { return v > 0 ? 20 * std::log10(v) : -999; }

// Mixes `seconds` of whatever plays into `out` (stereo frames).
void MixFor(std::vector<int16_t>& out, double seconds) {
  const size_t frames = static_cast<size_t>(seconds * kSfxRate);
  const size_t at = out.size();
  out.resize(at + 2 * frames);
  MixAudioFrames(out.data() + at, static_cast<int>(frames));
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = ".";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--out") && i + 1 < argc) dir = argv[++i];
  }
  // clip: samples beyond full scale (saturated by the 16-bit conversion) and the time of
  // the last one; head: the first sample; tail: the largest of the last 16.
  std::printf("%-2s %-13s %7s %6s %7s %7s %7s %5s %7s %8s %8s\n", "id", "name", "samples", "ms",
              "peak", "peakdB", "rmsdB", "clip", "clipms", "head", "tail");
  int bad = 0;
  for (int id = 0; id < kSfxCount; ++id) {
    const SfxId e = static_cast<SfxId>(id);
    const std::vector<float> s = SfxSynth(e);
    std::vector<int16_t> pcm(s.size());
    std::transform(s.begin(), s.end(), pcm.begin(), SfxToPcm);
    double peak = 0, sum = 0;
    int clipped = 0;
    size_t lastClip = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      peak = std::max(peak, std::fabs(static_cast<double>(s[i])));
      sum += static_cast<double>(s[i]) * s[i];
      if (std::fabs(s[i]) > 1) {
        ++clipped;
        lastClip = i;
      }
    }
    const double rms = s.empty() ? 0 : std::sqrt(sum / s.size());
    // The edges: the first sample and the largest of the last 16 (a jump to silence there
    // is heard as a click).
    double tail = 0;
    for (size_t i = s.size() > 16 ? s.size() - 16 : 0; i < s.size(); ++i) {
      tail = std::max(tail, std::fabs(static_cast<double>(s[i])));
    }
    const double head = s.empty() ? 0 : std::fabs(static_cast<double>(s[0]));
    std::printf("%-2d %-13s %7zu %6.1f %7.3f %7.1f %7.1f %5d %7.1f %8.4f %8.4f%s%s\n", id,
                SfxName(e), s.size(), 1000.0 * s.size() / kSfxRate, peak, Db(peak), Db(rms), clipped,
                clipped ? 1000.0 * lastClip / kSfxRate : 0.0, head, tail,
                peak < 0.05 ? "  SILENT?" : "", tail > 0.01 ? "  CLICK AT END?" : "");
    if (peak < 0.05 || tail > 0.01) ++bad;
    char name[64];
    std::snprintf(name, sizeof name, "/%02d_%s.wav", id, SfxName(e));
    if (!WriteWav(dir + name, pcm.data(), pcm.size(), 1)) {
      std::fprintf(stderr, "cannot write %s%s\n", dir.c_str(), name);
      return 1;
    }
  }

  // The scene, mixed by the platform layer without a device. The listener stands at the
  // origin looking along -Z (yaw 0), so +X is the right.
  SfxInitNoDevice();
  SfxSetMaster(1);
  std::vector<int16_t> mix;
  const Vec3 ear{0, 1.6f, 0};
  struct Cue {
    SfxId id;
    Vec3 at;
    float volume;
    double after;  // seconds mixed after it starts
  };
  const Cue cues[] = {
      {SfxShotRifle, {-3, 1.6f, 0}, 1, 0.5},     // left
      {SfxShotRifle, {3, 1.6f, 0}, 1, 0.5},      // right
      {SfxShotRifle, {0, 1.6f, -14}, 1, 0.5},    // ahead, half volume
      {SfxShotHeavy, {0, 1.6f, -60}, 1, 1.0},    // far ahead
      {SfxShotHeavy, {10, 0.8f, 10}, 1.6f, 1.0},  // a vehicle exploding behind on the right
      {SfxShotLight, {-1, 1.6f, -4}, 1, 0.15},   // a pistol burst, left ahead
      {SfxShotLight, {-1, 1.6f, -4}, 1, 0.15},
      {SfxShotLight, {-1, 1.6f, -4}, 1, 0.6},
  };
  for (const Cue& c : cues) {
    SfxPlay3D(c.id, c.at, ear, 0, c.volume);
    MixFor(mix, c.after);
  }
  const SfxId flat[] = {SfxSwing, SfxStab, SfxHit, SfxHitStrong, SfxHurt, SfxReload};
  for (SfxId id : flat) {
    SfxPlay2D(id, id == SfxReload ? 0.7f : 1);
    MixFor(mix, id == SfxReload ? 0.7 : 0.35);
  }
  SfxPlayZone();
  MixFor(mix, 1.0);
  SfxShutdown();
  int16_t peakL = 0, peakR = 0;
  for (size_t i = 0; i + 1 < mix.size(); i += 2) {
    peakL = std::max<int16_t>(peakL, static_cast<int16_t>(std::abs(mix[i])));
    peakR = std::max<int16_t>(peakR, static_cast<int16_t>(std::abs(mix[i + 1])));
  }
  std::printf("scene: %.2f s stereo, peak left %d, right %d\n", mix.size() / 2.0 / kSfxRate, peakL,
              peakR);
  if (!WriteWav(dir + "/scene.wav", mix.data(), mix.size(), 2)) {
    std::fprintf(stderr, "cannot write %s/scene.wav\n", dir.c_str());
    return 1;
  }
  return bad ? 2 : 0;
}
