/*
 * Sets up a clean audio state around each test and builds MIDI and WAV input as byte vectors. The
 * fixture points the global audio state at the scratch folder and clears it afterwards. The
 * writers put the bytes together by hand, so a test can also spoil them on purpose, and songlines
 * cuts a MIDI log down to what the song itself sent.
 */
#include "audiotest.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/debuglog.h"
#include "world/world.h"

void AudioTest::SetUp() {
  EngineTest::SetUp();
  audio.options = AudioOptions();
  audio.paths.workingfolder = dir.path();
  // A prefix for file names, not a folder: song 3 may be the file game.3.
  audio.paths.gamebase = dir.path() + "game";
}

void AudioTest::TearDown() {
  resetaudio();
  audio.options = AudioOptions();
  audio.paths.workingfolder.clear();
  audio.paths.gamebase.clear();
  EngineTest::TearDown();
}

std::vector<std::string> AudioTest::lines(const std::string& file) const {
  std::vector<std::string> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Takes seven bits at a time from the low end and puts each group in front, so the highest comes
// first; all but the last then get the continuation bit. 200 becomes 81 48. The do loop gives 0
// its one byte.
std::vector<uint8_t> vlq(uint32_t v) {
  std::vector<uint8_t> groups;
  do {
    groups.insert(groups.begin(), static_cast<uint8_t>(v & 0x7F));
    v >>= 7;
  } while (v);
  for (size_t i = 0; i + 1 < groups.size(); i++) groups[i] |= 0x80;
  return groups;
}

static void be(std::vector<uint8_t>& out, uint32_t v, int n) {
  for (int i = n - 1; i >= 0; i--) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> midifile(int format, int division, const std::vector<std::vector<uint8_t>>& tracks) {
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
  be(out, 6, 4);
  be(out, static_cast<uint32_t>(format), 2);
  be(out, static_cast<uint32_t>(tracks.size()), 2);
  be(out, static_cast<uint32_t>(division), 2);
  for (const auto& t : tracks) {
    std::vector<uint8_t> body = t;
    // Added before the size is taken, so the chunk length includes it.
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    be(out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

std::vector<uint8_t> wavfile(int ms, int rate) {
  int frames = rate * ms / 1000;
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  auto le = [&](uint32_t v, int n) {
    for (int i = 0; i < n; i++) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  le(36 + frames * 2, 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  le(16, 4);
  le(1, 2);
  le(1, 2);
  le(static_cast<uint32_t>(rate), 4);
  le(static_cast<uint32_t>(rate * 2), 4);
  le(2, 2);
  le(16, 2);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  le(static_cast<uint32_t>(frames * 2), 4);
  // The sign flips every 25 frames, which is 441 Hz at the default rate of 22050.
  for (int i = 0; i < frames; i++) le(static_cast<uint16_t>((i / 25) % 2 ? 8000 : -8000), 2);
  return out;
}

std::vector<std::string> songlines(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& l : log) {
    std::istringstream in(l);
    std::string ms, status, d1, d2;
    in >> ms >> status >> d1 >> d2;
    int s = std::stoi(status, nullptr, 16);
    // A song's own note-off with velocity 0 or program change to 0 is dropped too, so tracks whose
    // result is read need other values.
    if ((s & 0xF0) == 0x80 && d2 == "00") continue;  // silencing
    if ((s & 0xF0) == 0xB0 && d1 == "79" && d2.empty()) continue;
    if ((s & 0xF0) == 0xC0 && d1 == "00") continue;
    out.push_back(l);
  }
  return out;
}

std::string pythonwithmido() {
  for (const char* py : {"/usr/bin/python3", "python3"}) {
    std::string cmd = std::string(py) + " -c 'import mido' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) return py;
  }
  return "";
}
