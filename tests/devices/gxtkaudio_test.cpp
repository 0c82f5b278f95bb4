// The audio device and its readers.
//
// Readers: WAVs of every layout made by sox and compared with sox's own
// raw decode; Ogg files made by oggenc and compared with oggdec's decode;
// hand-built hostile files that must give no sample, one of them loaded in a
// child (--wav-peak) that reports how much address space the load reserved.
//
// Device: OpenAL Soft's own backends, no sound card. OpenAL reads its
// configuration once per process, so each device scenario runs in a child
// (this executable with --child) under its own ALSOFT_CONF: the null
// backend for the channel logic, the wave backend to record what was really
// mixed, an empty wave file name to make opening the device fail, and a
// source limit to force borrowing. The child prints "key value" lines; the
// tests here check them. The children can be another build of this test:
// HUDDLEWICK_AUDIO_CHILD names its program (the Windows build's
// gxtkaudio_test.exe, whose device is OpenAL Soft's Windows build) and
// HUDDLEWICK_AUDIO_RUNNER, when set, the program that runs it (wine); the
// scenarios' files are made here, by this system's tools.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "codec/readers.h"
#include "devices/gxtkaudio.h"
#include "host/glfwgame.h"
#include "tests/fixtures/child_process.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// ---------------------------------------------------------------------------
// Files and fixtures
// ---------------------------------------------------------------------------

std::string g_dir;   // this process's scratch folder; removed at exit
std::string g_self;  // this executable, run again as a child by some tests

const std::string& Dir() {
  if (g_dir.empty()) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/gxtkaudio_test.XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) abort();
    g_dir = buf.data();
  }
  return g_dir;
}

std::string Path(const std::string& name) { return Dir() + "/" + name; }

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Runs a tool that must succeed (sox, oggenc, oggdec).
void Tool(const std::vector<std::string>& argv) {
  ChildResult r = RunChild(argv, nullptr, 60);
  ASSERT_EQ(r.exitStatus, 0) << argv[0] << ": " << r.err;
}

// A tone WAV written by sox: 16-bit signed or 8-bit unsigned PCM.
std::string SoxTone(const std::string& name, int rate, int bits, int channels, double seconds,
                    const std::string& volume = "0.5") {
  std::string path = Path(name);
  Tool({"sox", "-D", "-n", "-r", std::to_string(rate), "-b", std::to_string(bits), "-c",
        std::to_string(channels), "-e", bits == 8 ? "unsigned-integer" : "signed-integer", path,
        "synth", std::to_string(seconds), "sine", "1000", "vol", volume});
  return path;
}

uint32_t Le32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void Put32(Bytes* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void Put16(Bytes* b, int v) {
  b->push_back(static_cast<unsigned char>(v));
  b->push_back(static_cast<unsigned char>(v >> 8));
}

void PutTag(Bytes* b, const char* tag) {
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<unsigned char>(tag[i]));
}

// One chunk's offset and size in a RIFF file; size 0 and offset 0 when absent.
struct Chunk {
  size_t at = 0;  // first byte of the body
  uint32_t size = 0;
};

Chunk FindChunk(const Bytes& file, const char* tag) {
  for (size_t at = 12; at + 8 <= file.size();) {
    uint32_t size = Le32(file, at + 4);
    if (memcmp(&file[at], tag, 4) == 0) return Chunk{at + 8, size};
    at += 8 + size + (size & 1);
  }
  return Chunk();
}

// The reader's result, or null with the outputs as given.
struct Decoded {
  unsigned char* data = nullptr;
  int length = -7, channels = -7, bytes = -7, rate = -7;
  ~Decoded() { free(data); }
  bool Untouched() const { return length == -7 && channels == -7 && bytes == -7 && rate == -7; }
};

typedef unsigned char* (*Reader)(FILE*, int*, int*, int*, int*);

void Decode(Reader reader, const std::string& path, Decoded* d) {
  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr) << path;
  d->data = reader(f, &d->length, &d->channels, &d->bytes, &d->rate);
  fclose(f);
}

// ---------------------------------------------------------------------------
// WAV layouts
// ---------------------------------------------------------------------------

struct WavLayout {
  const char* name;
  int rate, bits, channels;
  bool fmt20;  // a 20-byte fmt chunk (4 extra bytes)
  bool list;   // a LIST chunk before "data"
};
void PrintTo(const WavLayout& c, std::ostream* os) { *os << c.name; }


class WavLayoutTest : public ::testing::TestWithParam<WavLayout> {};

// sox's file rewritten into the layout: same fmt fields and samples.
Bytes Relayout(const Bytes& sox, bool fmt20, bool list) {
  Chunk fmt = FindChunk(sox, "fmt ");
  Chunk data = FindChunk(sox, "data");
  Bytes body;
  PutTag(&body, "WAVE");
  PutTag(&body, "fmt ");
  Put32(&body, fmt20 ? 20 : 16);
  body.insert(body.end(), sox.begin() + static_cast<long>(fmt.at),
              sox.begin() + static_cast<long>(fmt.at) + 16);
  if (fmt20) Put32(&body, 0xdeadbeef);
  if (list) {
    PutTag(&body, "LIST");
    Put32(&body, 4 + 8 + 14);
    PutTag(&body, "INFO");
    PutTag(&body, "ISFT");
    Put32(&body, 14);
    const char text[14] = "Huddlewick 1";
    for (char ch : text) body.push_back(static_cast<unsigned char>(ch));
  }
  PutTag(&body, "data");
  Put32(&body, data.size);
  body.insert(body.end(), sox.begin() + static_cast<long>(data.at),
              sox.begin() + static_cast<long>(data.at + data.size));
  if (data.size & 1) body.push_back(0);
  Bytes file;
  PutTag(&file, "RIFF");
  Put32(&file, static_cast<uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

TEST_P(WavLayoutTest, DecodesLikeSox) {
  const WavLayout& c = GetParam();
  std::string base = std::string(c.name) + ".sox.wav";
  std::string src = SoxTone(base, c.rate, c.bits, c.channels, 0.3);
  std::string raw = Path(std::string(c.name) + ".raw");
  Tool({"sox", src, "-t", "raw", raw});
  Bytes expected = ReadFile(raw);
  std::string path = Path(std::string(c.name) + ".wav");
  WriteFile(path, Relayout(ReadFile(src), c.fmt20, c.list));

  Decoded d;
  Decode(LoadWAV, path, &d);
  ASSERT_NE(d.data, nullptr);
  int bytes = c.bits / 8;
  EXPECT_EQ(d.length, static_cast<int>(expected.size()) / (bytes * c.channels));
  EXPECT_EQ(d.length, static_cast<int>(std::lround(0.3 * c.rate)));
  EXPECT_EQ(d.channels, c.channels);
  EXPECT_EQ(d.bytes, bytes);
  EXPECT_EQ(d.rate, c.rate);
  EXPECT_EQ(memcmp(d.data, expected.data(), expected.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Readers, WavLayoutTest,
    ::testing::Values(WavLayout{"Mono8At22050", 22050, 8, 1, false, false},
                      WavLayout{"Mono8At22050Fmt20List", 22050, 8, 1, true, true},
                      WavLayout{"Stereo8At44100", 44100, 8, 2, false, false},
                      WavLayout{"Mono16At22050Fmt20", 22050, 16, 1, true, false},
                      WavLayout{"Stereo16At44100", 44100, 16, 2, false, false},
                      WavLayout{"Stereo16At44100List", 44100, 16, 2, false, true}),
    [](const ::testing::TestParamInfo<WavLayout>& i) { return i.param.name; });

// ---------------------------------------------------------------------------
// Hostile WAVs
// ---------------------------------------------------------------------------

// A hand-built WAV; every field can lie.
struct WavSpec {
  int format = 1, channels = 1, rate = 8000, bits = 16;
  uint32_t fmtSize = 16;
  Bytes beforeData;  // chunks between fmt and data
  bool hasData = true;
  uint32_t dataSize = 8;  // what the header claims
  size_t dataBytes = 8;   // what is really there
  size_t cut = SIZE_MAX;  // the file is cut to this many bytes
};

Bytes BuildWav(const WavSpec& s) {
  Bytes b;
  PutTag(&b, "RIFF");
  Put32(&b, 0);  // the reader never trusts it
  PutTag(&b, "WAVE");
  PutTag(&b, "fmt ");
  Put32(&b, s.fmtSize);
  Put16(&b, s.format);
  Put16(&b, s.channels);
  Put32(&b, static_cast<uint32_t>(s.rate));
  Put32(&b, static_cast<uint32_t>(s.rate * s.channels * (s.bits / 8)));
  Put16(&b, s.channels * (s.bits / 8));
  Put16(&b, s.bits);
  if (s.fmtSize > 16 && s.fmtSize < 64) b.insert(b.end(), s.fmtSize - 16, 0);
  b.insert(b.end(), s.beforeData.begin(), s.beforeData.end());
  if (s.hasData) {
    PutTag(&b, "data");
    Put32(&b, s.dataSize);
    for (size_t i = 0; i < s.dataBytes; ++i) b.push_back(static_cast<unsigned char>(i * 37));
  }
  if (s.cut < b.size()) b.resize(s.cut);
  return b;
}

Bytes ChunkBytes(const char* tag, uint32_t size, size_t bodyBytes) {
  Bytes b;
  PutTag(&b, tag);
  Put32(&b, size);
  b.insert(b.end(), bodyBytes, 'x');
  return b;
}

struct WavCase {
  const char* name;
  std::function<void(WavSpec*)> edit;
  int frames;  // expected length; 0: no sample
};
void PrintTo(const WavCase& c, std::ostream* os) { *os << c.name; }


class WavCaseTest : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavCaseTest, LoadsOnlyWhatIsReallyThere) {
  WavSpec wav;
  GetParam().edit(&wav);
  std::string path = Path(std::string(GetParam().name) + ".wav");
  WriteFile(path, BuildWav(wav));
  Decoded d;
  Decode(LoadWAV, path, &d);
  if (GetParam().frames == 0) {
    EXPECT_EQ(d.data, nullptr);
    EXPECT_TRUE(d.Untouched()) << "a failed load changed its outputs";
  } else {
    ASSERT_NE(d.data, nullptr);
    EXPECT_EQ(d.length, GetParam().frames);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Readers, WavCaseTest,
    ::testing::Values(
        // Controls: the builder makes good files, and sizes round down to frames.
        WavCase{"Valid", [](WavSpec*) {}, 4},
        WavCase{"PartialFrameDropped", [](WavSpec* s) { s->dataSize = s->dataBytes = 9; }, 4},
        WavCase{"DataAfterOtherChunks",
                [](WavSpec* s) { s->beforeData = ChunkBytes("fact", 4, 4); }, 4},
        WavCase{"TrailingBytesIgnored", [](WavSpec* s) { s->dataBytes = 20; }, 4},
        // Broken or lying files.
        WavCase{"Empty", [](WavSpec* s) { s->cut = 0; }, 0},
        WavCase{"CutInRiffHeader", [](WavSpec* s) { s->cut = 6; }, 0},
        WavCase{"CutInFmt", [](WavSpec* s) { s->cut = 24; }, 0},
        WavCase{"CutInDataHeader", [](WavSpec* s) { s->cut = 40; }, 0},
        WavCase{"NotPcm", [](WavSpec* s) { s->format = 3; }, 0},
        WavCase{"Extensible", [](WavSpec* s) { s->format = 0xfffe; }, 0},
        WavCase{"FmtTooShort", [](WavSpec* s) { s->fmtSize = 14; }, 0},
        WavCase{"FmtPastEnd", [](WavSpec* s) { s->fmtSize = 0x7ffffff0; }, 0},
        WavCase{"ZeroChannels", [](WavSpec* s) { s->channels = 0; }, 0},
        WavCase{"BitsBelowOneByte", [](WavSpec* s) { s->bits = 4; }, 0},
        WavCase{"DataPastEnd", [](WavSpec* s) { s->dataSize = 1000; }, 0},
        WavCase{"Data2GiB", [](WavSpec* s) { s->dataSize = 0x80000000u; }, 0},
        WavCase{"DataJustUnder2GiB", [](WavSpec* s) { s->dataSize = 0x7fffffff; }, 0},
        WavCase{"DataMaxSize", [](WavSpec* s) { s->dataSize = 0xffffffffu; }, 0},
        WavCase{"DataBelowOneFrame",
                [](WavSpec* s) {
                  s->channels = 2;
                  s->dataSize = s->dataBytes = 3;
                },
                0},
        WavCase{"ChunkPastEnd",
                [](WavSpec* s) { s->beforeData = ChunkBytes("LIST", 0x7fffff00, 4); }, 0},
        WavCase{"ChunkSizeNegative",
                [](WavSpec* s) { s->beforeData = ChunkBytes("LIST", 0xffffffffu, 4); }, 0},
        WavCase{"NoDataChunk",
                [](WavSpec* s) {
                  s->hasData = false;
                  s->beforeData = ChunkBytes("LIST", 4, 4);
                },
                0}),
    [](const ::testing::TestParamInfo<WavCase>& i) { return i.param.name; });

TEST(Readers, WavNeedsRiffWaveFmtInThatOrder) {
  Bytes good = BuildWav(WavSpec());
  for (size_t at : {0, 8, 12}) {  // RIFF, WAVE, fmt
    Bytes bad = good;
    bad[at] = 'X';
    std::string path = Path("order" + std::to_string(at) + ".wav");
    WriteFile(path, bad);
    Decoded d;
    Decode(LoadWAV, path, &d);
    EXPECT_EQ(d.data, nullptr) << "byte " << at;
  }
}

// A data chunk claiming 1 GiB in a file of a few bytes. Reading into a
// buffer of the claimed size would fail on the short read and give null just
// the same, so the child that loads it reports how far its peak address
// space grew: the size must be refused before anything is allocated.
TEST(Readers, WavDataPastTheEndIsRefusedBeforeAllocating) {
  WavSpec wav;
  wav.dataSize = 1u << 30;
  std::string path = Path("claims1GiB.wav");
  WriteFile(path, BuildWav(wav));
  ChildResult r = RunChild({g_self, "--wav-peak", path}, nullptr, 60);
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("loaded 0\n"), std::string::npos) << r.out;
  size_t at = r.out.find("peakGrowthKiB ");
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_LT(std::stol(r.out.substr(at + 14)), 64 * 1024) << "address space reserved for the claim";
}

// ---------------------------------------------------------------------------
// Ogg Vorbis
// ---------------------------------------------------------------------------

std::string OggEncode(const std::string& wav, const std::string& name) {
  std::string path = Path(name);
  Tool({"oggenc", "-Q", "-q", "4", "-o", path, wav});
  return path;
}

// Interleaved 16-bit samples as oggdec decodes them.
std::vector<short> OggDec(const std::string& ogg) {
  std::string raw = ogg + ".raw";
  Tool({"oggdec", "-Q", "-R", "-b", "16", "-e", "0", "-s", "1", "-o", raw, ogg});
  Bytes b = ReadFile(raw);
  std::vector<short> s(b.size() / 2);
  memcpy(s.data(), b.data(), s.size() * 2);
  return s;
}

struct OggCase {
  const char* name;
  int rate, channels;
  double seconds;
  int frames;
};
void PrintTo(const OggCase& c, std::ostream* os) { *os << c.name; }


class OggTest : public ::testing::TestWithParam<OggCase> {};

TEST_P(OggTest, DecodesLikeOggdec) {
  const OggCase& c = GetParam();
  std::string ogg =
      OggEncode(SoxTone(std::string(c.name) + ".wav", c.rate, 16, c.channels, c.seconds),
                std::string(c.name) + ".ogg");
  Decoded d;
  Decode(LoadOGG, ogg, &d);
  ASSERT_NE(d.data, nullptr);
  EXPECT_EQ(d.length, c.frames);
  EXPECT_EQ(d.channels, c.channels);
  EXPECT_EQ(d.bytes, 2);
  EXPECT_EQ(d.rate, c.rate);

  std::vector<short> ref = OggDec(ogg);
  ASSERT_EQ(ref.size(), static_cast<size_t>(d.length) * c.channels);
  const short* ours = reinterpret_cast<const short*>(d.data);
  int worst = 0;
  for (size_t i = 0; i < ref.size(); ++i) worst = std::max(worst, std::abs(ours[i] - ref[i]));
  EXPECT_LE(worst, 2) << "two decoders of one stream differ by more than rounding";
}

// The music's stream gives the same samples as the whole-file reader, in
// pieces that do not match the codec's own frames, and from the start
// again after a rewind.
TEST_P(OggTest, StreamsWhatLoadOggDecodes) {
  const OggCase& c = GetParam();
  std::string ogg = Path(std::string(c.name) + ".ogg");
  if (!std::ifstream(ogg)) {
    OggEncode(SoxTone(std::string(c.name) + ".wav", c.rate, 16, c.channels, c.seconds),
              std::string(c.name) + ".ogg");
  }
  Decoded whole;
  Decode(LoadOGG, ogg, &whole);
  ASSERT_NE(whole.data, nullptr);
  const short* ref = reinterpret_cast<const short*>(whole.data);

  FILE* f = fopen(ogg.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  int chans = 0, rate = 0;
  OggStream* s = OpenOggStream(f, &chans, &rate);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(chans, c.channels);
  EXPECT_EQ(rate, c.rate);
  const int kPiece = 1000;  // frames; the codec's own frames are 128..1024
  std::vector<short> streamed, piece(static_cast<size_t>(kPiece) * chans);
  for (int n; (n = ReadOggStream(s, piece.data(), kPiece)) > 0;) {
    streamed.insert(streamed.end(), piece.begin(), piece.begin() + n * chans);
  }
  EXPECT_EQ(ReadOggStream(s, piece.data(), kPiece), 0) << "nothing after the end";
  ASSERT_EQ(streamed.size(), static_cast<size_t>(whole.length) * chans);
  EXPECT_TRUE(std::equal(streamed.begin(), streamed.end(), ref));
  ASSERT_TRUE(RewindOggStream(s));
  ASSERT_EQ(ReadOggStream(s, piece.data(), kPiece), kPiece);
  EXPECT_TRUE(std::equal(piece.begin(), piece.end(), ref)) << "the rewound stream starts over";
  CloseOggStream(s);
  fclose(f);
}

INSTANTIATE_TEST_SUITE_P(Readers, OggTest,
                         ::testing::Values(OggCase{"Stereo44100", 44100, 2, 1.5, 66150},
                                           OggCase{"Mono22050", 22050, 1, 0.5, 11025}),
                         [](const ::testing::TestParamInfo<OggCase>& i) { return i.param.name; });

// Offset of the comment packet's vendor length in an oggenc file: the first
// page holds only the 30-byte identification packet, the second page starts
// the comment packet ("\x03vorbis", then the vendor length).
size_t VendorLengthAt(const Bytes& ogg) {
  size_t page2 = 27 + 1 + 30;
  return page2 + 27 + ogg[page2 + 26] + 7;
}

struct BrokenOgg {
  const char* name;
  std::function<void(Bytes*)> edit;
};
void PrintTo(const BrokenOgg& c, std::ostream* os) { *os << c.name; }


class BrokenOggTest : public ::testing::TestWithParam<BrokenOgg> {};

TEST_P(BrokenOggTest, GivesNoSample) {
  static std::string good;
  if (good.empty()) good = OggEncode(SoxTone("broken.wav", 22050, 16, 1, 0.5), "good.ogg");
  Bytes file = ReadFile(good);
  ASSERT_GT(file.size(), 200u);
  GetParam().edit(&file);
  std::string path = Path(std::string(GetParam().name) + ".ogg");
  WriteFile(path, file);
  Decoded d;
  Decode(LoadOGG, path, &d);
  EXPECT_EQ(d.data, nullptr);
  EXPECT_TRUE(d.Untouched());
  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  int chans = -7, rate = -7;
  EXPECT_EQ(OpenOggStream(f, &chans, &rate), nullptr) << "nor does the music's stream open";
  EXPECT_EQ(chans + rate, -14);
  fclose(f);
}

INSTANTIATE_TEST_SUITE_P(
    Readers, BrokenOggTest,
    ::testing::Values(BrokenOgg{"Empty", [](Bytes* b) { b->clear(); }},
                      BrokenOgg{"NotOgg", [](Bytes* b) { (*b)[0] = 'X'; }},
                      BrokenOgg{"CutInHeaders", [](Bytes* b) { b->resize(100); }},
                      BrokenOgg{"Noise",
                                [](Bytes* b) {
                                  unsigned x = 12345;
                                  for (unsigned char& c : *b)
                                    c = static_cast<unsigned char>((x = x * 1103515245 + 12345) >>
                                                                   16);
                                }},
                      // Lengths in the comment packet that point past it: the decoder
                      // itself would write out of bounds on these.
                      BrokenOgg{"VendorLengthLies",
                                [](Bytes* b) { (*b)[VendorLengthAt(*b) + 3] = 0x7f; }},
                      BrokenOgg{"VendorLengthMinusOne",
                                [](Bytes* b) { memset(b->data() + VendorLengthAt(*b), 0xff, 4); }},
                      BrokenOgg{"CommentCountLies",
                                [](Bytes* b) {
                                  size_t at = VendorLengthAt(*b);
                                  at += 4 + Le32(*b, at);
                                  (*b)[at + 3] = 0x20;  // 0x20000000+ comments
                                }},
                      BrokenOgg{"WavInOggClothing", [](Bytes* b) { *b = BuildWav(WavSpec()); }}),
    [](const ::testing::TestParamInfo<BrokenOgg>& i) { return i.param.name; });

TEST(Readers, OggCutMidStreamGivesWhatCameBefore) {
  std::string ogg = OggEncode(SoxTone("cut.wav", 44100, 16, 2, 1.5), "cut-full.ogg");
  Bytes file = ReadFile(ogg);
  // Cut halfway through the audio: header pages have granule position 0,
  // so the audio starts at the first page with another.
  size_t audio = 0;
  for (size_t at = 0; at + 27 <= file.size() && !audio;) {
    if (std::any_of(&file[at + 6], &file[at + 14], [](unsigned char c) { return c != 0; }))
      audio = at;
    int segments = file[at + 26];
    size_t length = 27 + segments;
    for (int i = 0; i < segments; ++i) length += file[at + 27 + i];
    at += length;
  }
  ASSERT_GT(audio, 0u);
  ASSERT_LT(audio, file.size());
  file.resize(audio + (file.size() - audio) / 2);
  std::string path = Path("cut.ogg");
  WriteFile(path, file);
  Decoded d;
  Decode(LoadOGG, path, &d);
  ASSERT_NE(d.data, nullptr);
  EXPECT_GT(d.length, 0);
  EXPECT_LT(d.length, 66150);
}

TEST(Readers, ReadersRefuseEachOthersFiles) {
  std::string wav = SoxTone("swap.wav", 22050, 16, 1, 0.2);
  std::string ogg = OggEncode(wav, "swap.ogg");
  Decoded a, b;
  Decode(LoadOGG, wav, &a);
  Decode(LoadWAV, ogg, &b);
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(b.data, nullptr);
}

// ---------------------------------------------------------------------------
// Device scenarios: the parent side
// ---------------------------------------------------------------------------

typedef std::map<std::string, std::string> Report;

const char kNull[] = "[general]\ndrivers=null\n";
const char kNoDevice[] = "[general]\ndrivers=wave\n[wave]\nfile=\n";

std::string WaveConf(const std::string& out) {
  return "[general]\ndrivers=wave\nfrequency=44100\nchannels=stereo\nsample-type=int16\n"
         "dither=false\n[wave]\nfile=" +
         out + "\n";
}

void MakeScenarioFixtures();

// Runs one scenario in a child under the given OpenAL configuration.
Report RunScenario(const std::string& scenario, const std::string& conf) {
  static bool made = false;
  if (!made) MakeScenarioFixtures();
  made = true;
  std::string confPath = Path(scenario + ".conf");
  std::ofstream(confPath) << conf;
  std::vector<std::string> command;
  const char* runner = getenv("HUDDLEWICK_AUDIO_RUNNER");
  const char* other = getenv("HUDDLEWICK_AUDIO_CHILD");
  if (runner && *runner) command.push_back(runner);
  command.insert(command.end(), {other && *other ? other : g_self, "--child", scenario, confPath, Dir()});
  ChildResult r = RunChild(command, nullptr, 60);
  // A Windows child writes its lines in text mode, each ending in CR LF.
  r.out.erase(std::remove(r.out.begin(), r.out.end(), '\r'), r.out.end());
  Report report;
  EXPECT_FALSE(r.timedOut) << scenario;
  EXPECT_EQ(r.exitStatus, 0) << scenario << "\nstdout:\n" << r.out << "\nstderr:\n" << r.err;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    size_t sp = line.find(' ');
    if (sp != std::string::npos && line.rfind("OpenAl", 0) != 0)
      report[line.substr(0, sp)] = line.substr(sp + 1);
  }
  report["#stdout"] = r.out;
  report["#stderr"] = r.err;
  return report;
}

// The samples the wave backend wrote: 16-bit stereo frames.
std::vector<short> Recorded(const std::string& path) {
  Bytes file = ReadFile(path);
  Chunk data = FindChunk(file, "data");
  std::vector<short> s;
  if (!data.at) return s;
  size_t n = std::min<size_t>(data.size, file.size() - data.at) / 4 * 2;
  s.resize(n);
  memcpy(s.data(), &file[data.at], n * 2);
  return s;
}

// First and one-past-last frame with a sample louder than `level`.
struct Span {
  long first = -1, end = -1;
};

Span Loud(const std::vector<short>& s, long from, long to, int level) {
  Span span;
  for (long f = from; f < to; ++f) {
    if (std::abs(s[2 * f]) > level || std::abs(s[2 * f + 1]) > level) {
      if (span.first < 0) span.first = f;
      span.end = f + 1;
    }
  }
  return span;
}

double Energy(const std::vector<short>& s, long from, long to, int side) {
  double e = 0;
  for (long f = from; f < to; ++f) e += static_cast<double>(s[2 * f + side]) * s[2 * f + side];
  return e;
}

TEST(Device, RunsMuteWithoutADevice) {
  Report r = RunScenario("mute", kNoDevice);
  EXPECT_EQ(r["#stdout"].rfind("OpenAl error: alcOpenDevice failed\n", 0), 0u) << r["#stdout"];
  EXPECT_EQ(r["device"], "0");
  EXPECT_EQ(r["play"], "-1");
  EXPECT_EQ(r["state"], "0");
  EXPECT_EQ(r["music"], "0");  // the tune decodes; only its playing fails
  EXPECT_EQ(r["musicState"], "0");
  EXPECT_EQ(r["done"], "1");
}

TEST(Device, OpensWithDistanceModelNoneAndAMusicSource) {
  Report r = RunScenario("open", kNull);
  EXPECT_EQ(r["#stderr"], "") << "the device is closed cleanly at exit";
  EXPECT_EQ(r["distanceModel"], std::to_string(AL_NONE));
  EXPECT_EQ(r["musicSource"], "1");
  EXPECT_EQ(r["soundSources"], "0");  // created on first use
}

TEST(Device, ChannelStates) {
  Report r = RunScenario("states", kNull);
  EXPECT_EQ(r["afterPlay"], "1");
  EXPECT_EQ(r["looping"], "1");
  EXPECT_EQ(r["paused"], "2 " + std::to_string(AL_PAUSED));
  EXPECT_EQ(r["resumed"], "1 " + std::to_string(AL_PLAYING));
  EXPECT_EQ(r["stopped"], "0 " + std::to_string(AL_STOPPED));
  EXPECT_EQ(r["endedOnItsOwn"], "0");
  EXPECT_EQ(r["pauseAfterEnd"], "0");
  EXPECT_EQ(r["resumeAfterEnd"], "0 " + std::to_string(AL_STOPPED));
}

TEST(Device, SuspendRestartsOnlyWhatItPaused) {
  Report r = RunScenario("suspend", kNull);
  std::string playing = std::to_string(AL_PLAYING), paused = std::to_string(AL_PAUSED);
  EXPECT_EQ(r["suspended"], "1 " + paused + " 2 " + paused + " 1 " + paused);
  EXPECT_EQ(r["resumed"], "1 " + playing + " 2 " + paused + " 1 " + playing);
}

TEST(Device, VolumePanRate) {
  Report r = RunScenario("params", kNull);
  EXPECT_EQ(r["gain"], "0.25");
  EXPECT_EQ(r["pitch"], "1.5");
  EXPECT_EQ(r["pan0"], "0 0 -1");
  EXPECT_EQ(r["pan90"], "1 0 0");
  EXPECT_EQ(r["panMinus90"], "-1 0 0");
  EXPECT_EQ(r["musicGain"], "0.5");
  EXPECT_EQ(r["sourceMadeBySetVolume"], "1");
}

TEST(Device, LoadsThroughTheHost) {
  Report r = RunScenario("load", kNull);
  EXPECT_EQ(r["mono8"], "8 1 22050 4410");  // bits channels rate bytes
  EXPECT_EQ(r["stereo16"], "16 2 44100 35280");
  EXPECT_EQ(r["upperCaseWav"], "1");
  EXPECT_EQ(r["missing"], "0");
  EXPECT_EQ(r["mp3"], "0");
  EXPECT_EQ(r["bits24"], "1 0");  // a sample, but silent: no format fits
  EXPECT_EQ(r["musicMissing"], "-1");
  EXPECT_EQ(r["music"], "0 1 1");  // result, state, looping (by rewinding the stream)
  EXPECT_EQ(r["musicPaused"], "2");
  EXPECT_EQ(r["musicResumed"], "1");
  EXPECT_EQ(r["musicStopped"], "0");
}

// The tune (1 s) streams through a few buffers: it loops on past its end,
// survives a stall longer than its queue (the collector and a flush must
// not end it), pauses, resumes and stops like a sample; unlooped, it ends
// on its own once its last frame has played.
TEST(Device, StreamedMusic) {
  Report r = RunScenario("stream", kNull);
  EXPECT_EQ(r["started"], "1 " + std::to_string(GXTK_MUSIC_BUFFERS) + " 0");  // state, queued, AL_LOOPING
  EXPECT_EQ(r["loopedOn"], "1 4114");             // state, AL_PLAYING, past the tune's end
  EXPECT_EQ(r["ranDry"], "4116");                 // AL_STOPPED: the stall outlasted the queue
  EXPECT_EQ(r["afterDry"], "1 4114");             // still the tune's state; playing again
  EXPECT_EQ(r["paused"], "2 4115");               // AL_PAUSED, also after an update
  EXPECT_EQ(r["resumed"], "1 4114");
  EXPECT_EQ(r["stopped"], "0 0 1");               // state, queued, stream closed
  EXPECT_EQ(r["wavMusic"], "0 1");                // a WAV tune plays as one sample
  long ended = std::stol(r["oneShotEndedMs"]);
  EXPECT_GE(ended, 900) << "ended before its last frame";
  EXPECT_LE(ended, 2500) << "played on past its end";
  EXPECT_EQ(r["oneShotEnded"], "0 4116");
}

TEST(Device, DiscardedBufferWaitsForItsChannel) {
  Report r = RunScenario("discard", kNull);
  EXPECT_EQ(r["discard"], "0 1");       // buffer cleared, queued
  EXPECT_EQ(r["whilePlaying"], "1 1");  // still queued, still a buffer
  EXPECT_EQ(r["afterStop"], "0 0");     // deleted at the next flush
}

TEST(Device, PlayingSampleOutlivesItsLastReference) {
  Report r = RunScenario("collect", kNull);
  EXPECT_EQ(r["whilePlaying"], "0");
  EXPECT_EQ(r["whilePaused"], "0");
  EXPECT_EQ(r["afterStop"], "1");
  EXPECT_EQ(r["bufferFreed"], "1");
  EXPECT_EQ(r["endedOneShotCollected"], "1");
}

TEST(Device, BorrowsSourcesFromStoppedChannels) {
  // 4 sources: the music channel's and three for sounds.
  Report r = RunScenario("borrow", std::string(kNull) + "sources=4\n");
  EXPECT_EQ(r["first3"], "0 0 0");
  EXPECT_EQ(r["fourthWhileAllPlay"], "-1");
  EXPECT_EQ(r["fourthWhileOnePaused"], "-1");
  EXPECT_EQ(r["afterStop"], "0 moved 0");   // result, source moved, lender has none
  EXPECT_EQ(r["fromEndedOneShot"], "0 0");  // result, lender's state
  EXPECT_EQ(r["musicKeepsItsSource"], "1");
}

TEST(Device, ASampleIsReallyHeard) {
  std::string out = Path("heard-out.wav");
  Report r = RunScenario("heard", WaveConf(out));
  ASSERT_EQ(r["done"], "1");
  std::vector<short> s = Recorded(out);
  long frames = static_cast<long>(s.size() / 2);
  ASSERT_GT(frames, 44100 / 2);
  // First tone: centred, 0.25 s = 11025 frames at the output's own rate.
  Span first = Loud(s, 0, frames, 2000);
  ASSERT_GE(first.first, 0) << "nothing audible was mixed";
  Span one = Loud(s, first.first, std::min(frames, first.first + 20000), 2000);
  EXPECT_NEAR(one.end - one.first, 11025, 200);
  double l = Energy(s, one.first, one.end, 0), rr = Energy(s, one.first, one.end, 1);
  EXPECT_NEAR(l / rr, 1.0, 0.1) << "a centred sound is as loud on both sides";
  // Second tone, panned hard right: far louder on the right.
  Span two = Loud(s, one.end + 2000, frames, 2000);
  ASSERT_GE(two.first, 0) << "the panned tone was not mixed";
  EXPECT_NEAR(two.end - two.first, 11025, 200);
  EXPECT_GT(Energy(s, two.first, two.end, 1), 10 * Energy(s, two.first, two.end, 0));
}

TEST(Device, AStoppedChannelGoesQuiet) {
  std::string out = Path("quiet-out.wav");
  Report r = RunScenario("quiet", WaveConf(out));
  ASSERT_EQ(r["done"], "1");
  std::vector<short> s = Recorded(out);
  long frames = static_cast<long>(s.size() / 2);
  Span loud = Loud(s, 0, frames, 2000);
  ASSERT_GE(loud.first, 0) << "the looping tone was never mixed";
  EXPECT_GE(loud.end - loud.first, 4410) << "at least 0.1 s was mixed before the stop";
  // After the stop the child mixed a silent 0.3 s marker to its end.
  long quietFrom = frames - 44100 / 4;
  ASSERT_GT(quietFrom, loud.end - 1);
  Span after = Loud(s, quietFrom, frames, 16);
  EXPECT_EQ(after.first, -1) << "sound after the channel was stopped";
}

// The streamed tune as mixed: it loops without a gap across the seams of
// its buffers and of its own end, and is quiet once stopped.
TEST(Device, StreamedTuneIsHeardWithoutGaps) {
  std::string out = Path("tune-out.wav");
  Report r = RunScenario("tune", WaveConf(out));
  ASSERT_EQ(r["done"], "1");
  std::vector<short> s = Recorded(out);
  long frames = static_cast<long>(s.size() / 2);
  Span loud = Loud(s, 0, frames, 2000);
  ASSERT_GE(loud.first, 0) << "the tune was never mixed";
  EXPECT_GE(loud.end - loud.first, 44100 * 2) << "looped for 2.2 s: at least 2 s mixed";
  // A 1 kHz tone at half scale passes 2000 every half period: a window of
  // 2 ms with nothing loud is a gap.
  for (long f = loud.first; f + 88 < loud.end; f += 44) {
    ASSERT_GE(Loud(s, f, f + 88, 2000).first, 0) << "a gap at frame " << f;
  }
  long quietFrom = frames - 44100 / 4;
  ASSERT_GT(quietFrom, loud.end - 1);
  EXPECT_EQ(Loud(s, quietFrom, frames, 16).first, -1) << "music after StopMusic";
}

// ---------------------------------------------------------------------------
// Device scenarios: the child side
// ---------------------------------------------------------------------------

// Serves files to the device the way the game's host does, without GLFW.
class FileHost : public BBGlfwGame {
 public:
  FileHost() : BBGlfwGame(nullptr) {}
};

// The collector's roots while a scenario runs.
gc_ref<gxtkAudio> g_audio;
gc_ref<gxtkSample> g_keep;
void Roots() {
  gc_mark_q(g_audio.get());
  gc_mark_q(g_keep.get());
}
BB_MODULE(gxtkaudio_test, BB_LAYER_GAME, nullptr, Roots);

// A sample that reports its destruction.
class ProbeSample : public gxtkSample {
 public:
  static int destroyed;
  ~ProbeSample() override { ++destroyed; }
};
int ProbeSample::destroyed = 0;

void Say(const std::string& key, const std::string& value) {
  printf("%s %s\n", key.c_str(), value.c_str());
}
void Say(const std::string& key, long value) { Say(key, std::to_string(value)); }

std::string Num(float v) {
  if (std::fabs(v) < 1e-6f) v = 0;
  std::ostringstream s;
  s << v;
  return s.str();
}

ALint SourceInt(ALuint source, ALenum param) {
  ALint v = -1;
  alGetSourcei(source, param, &v);
  return v;
}

ALint AlState(int channel) { return SourceInt(g_audio->channels[channel].source, AL_SOURCE_STATE); }

// Waits (at most 10 s) until done() holds; false on timeout.
bool WaitFor(const std::function<bool()>& done) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string g_fixtures;  // the parent's folder with the scenario files

std::string Fixture(const char* name) { return g_fixtures + "/" + name; }

// The scenario fixtures, made once by the parent before any child runs.
void MakeScenarioFixtures() {
  SoxTone("tone.wav", 44100, 16, 1, 0.25);
  SoxTone("blip.wav", 44100, 16, 1, 0.05);
  SoxTone("long.wav", 44100, 16, 1, 1.0);
  SoxTone("mono8.wav", 22050, 8, 1, 0.2);
  SoxTone("stereo16.wav", 44100, 16, 2, 0.2);
  SoxTone("silence.wav", 44100, 16, 1, 0.3, "0");
  // 24-bit PCM in a plain fmt chunk (sox writes the extensible kind).
  Bytes b24 = Relayout(ReadFile(SoxTone("bits24.sox.wav", 44100, 24, 1, 0.1)), false, false);
  b24[20] = 1;  // format tag: PCM
  b24[21] = 0;
  WriteFile(Path("bits24.wav"), b24);
  Tool({"cp", Path("mono8.wav"), Path("UPPER.WAV")});
  Tool({"cp", Path("mono8.wav"), Path("tone.mp3")});
  OggEncode(Path("long.wav"), "tune.ogg");
}

gxtkSample* Load(const char* name) {
  gxtkSample* s = g_audio->LoadSample(Fixture(name).c_str());
  if (!s) {
    printf("cannot load %s\n", name);
    exit(3);
  }
  return s;
}

int ScenarioMute() {
  Say("device", g_audio->device ? 1 : 0);
  gxtkSample* tone = Load("tone.wav");
  Say("play", g_audio->PlaySample(tone, 0, 0));
  g_audio->SetVolume(0, 0.5f);
  g_audio->SetPan(0, 1);
  g_audio->SetRate(0, 2);
  g_audio->PauseChannel(0);
  g_audio->ResumeChannel(0);
  g_audio->StopChannel(0);
  Say("state", g_audio->ChannelState(0));
  g_audio->Suspend();
  g_audio->Resume();
  Say("music", g_audio->PlayMusic(Fixture("tune.ogg").c_str(), 1));
  g_audio->SetMusicVolume(0.5f);
  g_audio->PauseMusic();
  g_audio->ResumeMusic();
  Say("musicState", g_audio->MusicState());
  g_audio->StopMusic();
  tone->Discard();
  FlushDiscarded();
  Say("done", 1);
  return 0;
}

int ScenarioOpen() {
  Say("distanceModel", alGetInteger(AL_DISTANCE_MODEL));
  Say("musicSource", alIsSource(g_audio->channels[GXTK_MUSIC_CHANNEL].source) ? 1 : 0);
  int made = 0;
  for (int i = 0; i < GXTK_SOUND_CHANNELS; ++i) made += g_audio->channels[i].source != 0;
  Say("soundSources", made);
  return 0;
}

int ScenarioStates() {
  gxtkSample* blip = Load("blip.wav");
  gxtkSample* tone = Load("long.wav");
  g_audio->PlaySample(tone, 0, 1);
  Say("afterPlay", g_audio->ChannelState(0));
  Say("looping", SourceInt(g_audio->channels[0].source, AL_LOOPING));
  g_audio->PauseChannel(0);
  Say("paused", std::to_string(g_audio->ChannelState(0)) + " " + std::to_string(AlState(0)));
  g_audio->ResumeChannel(0);
  Say("resumed", std::to_string(g_audio->ChannelState(0)) + " " + std::to_string(AlState(0)));
  g_audio->StopChannel(0);
  Say("stopped", std::to_string(g_audio->ChannelState(0)) + " " + std::to_string(AlState(0)));

  // A one-shot that ends by itself.
  g_audio->PlaySample(blip, 1, 0);
  bool ended = WaitFor([] { return g_audio->ChannelState(1) == GXTK_STOPPED; });
  Say("endedOnItsOwn", ended ? g_audio->ChannelState(1) : 99);
  // Pausing a sound that already ended leaves it stopped.
  g_audio->PlaySample(blip, 2, 0);
  WaitFor([] { return AlState(2) == AL_STOPPED; });
  g_audio->PauseChannel(2);
  Say("pauseAfterEnd", g_audio->channels[2].state);
  g_audio->ResumeChannel(2);
  Say("resumeAfterEnd",
      std::to_string(g_audio->channels[2].state) + " " + std::to_string(AlState(2)));
  return 0;
}

int ScenarioSuspend() {
  gxtkSample* tone = Load("long.wav");
  g_audio->PlaySample(tone, 0, 1);  // playing
  g_audio->PlaySample(tone, 1, 1);  // paused by the game
  g_audio->PauseChannel(1);
  g_audio->PlaySample(tone, GXTK_MUSIC_CHANNEL, 1);  // music plays too
  auto line = [] {
    return std::to_string(g_audio->channels[0].state) + " " + std::to_string(AlState(0)) + " " +
           std::to_string(g_audio->channels[1].state) + " " + std::to_string(AlState(1)) + " " +
           std::to_string(g_audio->channels[32].state) + " " + std::to_string(AlState(32));
  };
  g_audio->Suspend();
  Say("suspended", line());
  g_audio->Resume();
  Say("resumed", line());
  return 0;
}

int ScenarioParams() {
  g_audio->SetVolume(5, 0.25f);
  Say("sourceMadeBySetVolume", g_audio->channels[5].source != 0);
  ALuint s = g_audio->channels[5].source;
  float v = 0, x = 0, y = 0, z = 0;
  alGetSourcef(s, AL_GAIN, &v);
  Say("gain", Num(v));
  g_audio->SetRate(5, 1.5f);
  alGetSourcef(s, AL_PITCH, &v);
  Say("pitch", Num(v));
  const std::pair<const char*, float> pans[] = {
      {"pan0", 0}, {"pan90", 1.57079633f}, {"panMinus90", -1.57079633f}};
  for (const auto& p : pans) {
    g_audio->SetPan(5, p.second);
    alGetSource3f(s, AL_POSITION, &x, &y, &z);
    Say(p.first, Num(x) + " " + Num(y) + " " + Num(z));
  }
  g_audio->SetMusicVolume(0.5f);
  alGetSourcef(g_audio->channels[GXTK_MUSIC_CHANNEL].source, AL_GAIN, &v);
  Say("musicGain", Num(v));
  return 0;
}

std::string BufferLine(gxtkSample* s) {
  ALint bits = 0, chans = 0, freq = 0, size = 0;
  alGetBufferi(s->buffer, AL_BITS, &bits);
  alGetBufferi(s->buffer, AL_CHANNELS, &chans);
  alGetBufferi(s->buffer, AL_FREQUENCY, &freq);
  alGetBufferi(s->buffer, AL_SIZE, &size);
  return std::to_string(bits) + " " + std::to_string(chans) + " " + std::to_string(freq) + " " +
         std::to_string(size);
}

int ScenarioLoad() {
  Say("mono8", BufferLine(Load("mono8.wav")));
  Say("stereo16", BufferLine(Load("stereo16.wav")));
  Say("upperCaseWav", g_audio->LoadSample(Fixture("UPPER.WAV").c_str()) != nullptr);
  Say("missing", g_audio->LoadSample(Fixture("missing.wav").c_str()) != nullptr);
  Say("mp3", g_audio->LoadSample(Fixture("tone.mp3").c_str()) != nullptr);
  gxtkSample* b24 = g_audio->LoadSample(Fixture("bits24.wav").c_str());
  ALint size = -1;
  if (b24) alGetBufferi(b24->buffer, AL_SIZE, &size);
  Say("bits24", std::to_string(b24 != nullptr) + " " + std::to_string(size > 0 ? size : 0));
  Say("musicMissing", g_audio->PlayMusic(Fixture("missing.ogg").c_str(), 1));
  int played = g_audio->PlayMusic(Fixture("tune.ogg").c_str(), 1);
  Say("music", std::to_string(played) + " " + std::to_string(g_audio->MusicState()) + " " +
                   std::to_string(g_audio->music.loop));
  g_audio->PauseMusic();
  Say("musicPaused", g_audio->MusicState());
  g_audio->ResumeMusic();
  Say("musicResumed", g_audio->MusicState());
  g_audio->StopMusic();
  Say("musicStopped", g_audio->MusicState());
  return 0;
}

int ScenarioDiscard() {
  gxtkSample* tone = Load("long.wav");
  ALuint name = tone->buffer;
  g_audio->PlaySample(tone, 3, 1);
  tone->Discard();
  Say("discard", std::to_string(tone->buffer) + " " + std::to_string(gxtkDiscardedCount()));
  FlushDiscarded();
  Say("whilePlaying",
      std::to_string(gxtkDiscardedCount()) + " " + std::to_string(alIsBuffer(name)));
  g_audio->StopChannel(3);
  FlushDiscarded();
  Say("afterStop", std::to_string(gxtkDiscardedCount()) + " " + std::to_string(alIsBuffer(name)));
  return 0;
}

// Completes the running cycle and the next, destroys the garbage, and
// checks the collector's invariant (the device's conditional marking must
// never leave a black object pointing at a white one).
void Collect() {
  gc_collect_all();
  gc_collect_all();
  gc_flush_free(INT_MAX);
  gc_check();
}

ProbeSample* LoadProbe(const char* name) {
  ProbeSample* p = new ProbeSample();
  if (!g_audio->LoadSample__UNSAFE__(p, Fixture(name).c_str())) exit(3);
  return p;
}

int ScenarioCollect() {
  ProbeSample* probe = LoadProbe("long.wav");
  ALuint name = probe->buffer;
  g_audio->PlaySample(probe, 4, 1);
  probe = nullptr;  // the device's channel is its only holder now
  Collect();
  Say("whilePlaying", ProbeSample::destroyed);
  g_audio->PauseChannel(4);
  Collect();
  Say("whilePaused", ProbeSample::destroyed);
  g_audio->StopChannel(4);
  Collect();
  Say("afterStop", ProbeSample::destroyed);
  FlushDiscarded();
  Say("bufferFreed", alIsBuffer(name) ? 0 : 1);

  // A one-shot that ended without anyone looking (stored state still 1).
  ProbeSample::destroyed = 0;
  g_audio->PlaySample(LoadProbe("blip.wav"), 5, 0);
  WaitFor([] { return AlState(5) == AL_STOPPED; });
  Collect();
  Say("endedOneShotCollected", ProbeSample::destroyed);
  return 0;
}

int ScenarioBorrow() {
  gxtkSample* tone = Load("long.wav");
  gxtkSample* blip = Load("blip.wav");
  int a = g_audio->PlaySample(tone, 0, 1), b = g_audio->PlaySample(tone, 1, 1),
      c = g_audio->PlaySample(tone, 2, 1);
  Say("first3", std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
  Say("fourthWhileAllPlay", g_audio->PlaySample(tone, 3, 1));
  g_audio->PauseChannel(1);
  Say("fourthWhileOnePaused", g_audio->PlaySample(tone, 3, 1));
  ALuint lent = g_audio->channels[0].source;
  g_audio->StopChannel(0);
  int r = g_audio->PlaySample(tone, 3, 1);
  Say("afterStop", std::to_string(r) +
                       (g_audio->channels[3].source == lent ? " moved " : " kept ") +
                       std::to_string(g_audio->channels[0].source));
  // Channel 2's one-shot ends unobserved; the scan sees it has stopped.
  g_audio->PlaySample(blip, 2, 0);
  WaitFor([] { return AlState(2) == AL_STOPPED; });
  r = g_audio->PlaySample(tone, 6, 1);
  Say("fromEndedOneShot", std::to_string(r) + " " + std::to_string(g_audio->channels[2].state));
  Say("musicKeepsItsSource", alIsSource(g_audio->channels[GXTK_MUSIC_CHANNEL].source) ? 1 : 0);
  return 0;
}

// Waits until the channel's sound has ended.
bool WaitEnd(int channel) {
  return WaitFor([channel] { return g_audio->ChannelState(channel) == GXTK_STOPPED; });
}

// Mixes a silent sound to its end, so everything before is in the file.
bool MixSilence() {
  g_audio->PlaySample(Load("silence.wav"), 31, 0);
  return WaitEnd(31);
}

// Stops the mixer: the wave file then holds everything mixed so far.
void CloseDevice() {
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(g_audio->context);
  alcCloseDevice(g_audio->device);
  g_audio->context = nullptr;
  g_audio->device = nullptr;
}

int ScenarioHeard() {
  gxtkSample* tone = Load("tone.wav");
  g_audio->PlaySample(tone, 0, 0);
  if (!WaitEnd(0)) return 4;
  MixSilence();
  g_audio->SetPan(1, 1.57079633f);  // before playing: no mixed block is centred
  g_audio->PlaySample(tone, 1, 0);
  if (!WaitEnd(1) || !MixSilence()) return 4;
  CloseDevice();
  Say("done", 1);
  return 0;
}

int ScenarioQuiet() {
  g_audio->PlaySample(Load("long.wav"), 0, 1);
  ALuint s = g_audio->channels[0].source;
  if (!WaitFor([s] { return SourceInt(s, AL_SAMPLE_OFFSET) >= 4410; })) return 4;
  g_audio->StopChannel(0);
  if (!MixSilence()) return 4;
  CloseDevice();
  Say("done", 1);
  return 0;
}

// Runs the updates' music refill every 10 ms for `seconds`.
void PumpMusic(double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    g_audio->UpdateMusic();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The music's state (which refills first), then the source's.
std::string MusicLine() {
  int state = g_audio->MusicState();
  return std::to_string(state) + " " + std::to_string(AlState(GXTK_MUSIC_CHANNEL));
}

int ScenarioStream() {
  ALuint src = g_audio->channels[GXTK_MUSIC_CHANNEL].source;
  g_audio->PlayMusic(Fixture("tune.ogg").c_str(), 1);
  int state = g_audio->MusicState();
  Say("started", std::to_string(state) + " " + std::to_string(SourceInt(src, AL_BUFFERS_QUEUED)) +
                     " " + std::to_string(SourceInt(src, AL_LOOPING)));
  PumpMusic(1.6);
  Say("loopedOn", MusicLine());
  // A stall of the updates longer than the queue.
  if (!WaitFor([src] { return SourceInt(src, AL_SOURCE_STATE) == AL_STOPPED; })) return 4;
  Say("ranDry", SourceInt(src, AL_SOURCE_STATE));
  Collect();
  FlushDiscarded();
  Say("afterDry", MusicLine());
  g_audio->PauseMusic();
  PumpMusic(0.2);
  Say("paused", MusicLine());
  g_audio->ResumeMusic();
  Say("resumed", MusicLine());
  g_audio->StopMusic();
  state = g_audio->MusicState();
  Say("stopped", std::to_string(state) + " " + std::to_string(SourceInt(src, AL_BUFFERS_QUEUED)) +
                     " " + std::to_string(g_audio->music.decoder == nullptr));
  g_audio->PlayMusic(Fixture("long.wav").c_str(), 1);
  state = g_audio->MusicState();
  Say("wavMusic", std::to_string(g_audio->music.decoder != nullptr) + " " + std::to_string(state));
  g_audio->StopMusic();

  auto start = std::chrono::steady_clock::now();
  g_audio->PlayMusic(Fixture("tune.ogg").c_str(), 0);
  while (g_audio->MusicState() != GXTK_STOPPED) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) return 4;
    PumpMusic(0.01);
  }
  Say("oneShotEndedMs", static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - start)
                                              .count()));
  Say("oneShotEnded", MusicLine());
  return 0;
}

int ScenarioTune() {
  g_audio->PlayMusic(Fixture("tune.ogg").c_str(), 1);
  PumpMusic(2.2);
  g_audio->StopMusic();
  if (!MixSilence()) return 4;
  CloseDevice();
  Say("done", 1);
  return 0;
}

// Peak address space of this process in KiB (VmPeak), -1 when unknown.
long PeakKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmPeak:", 0) == 0) return std::stol(line.substr(7));
  }
  return -1;
}

// The child of WavDataPastTheEndIsRefusedBeforeAllocating: loads one WAV and
// says whether it gave a sample and how far the peak address space grew.
int WavPeakChild(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return 3;
  long before = PeakKiB();
  int length, channels, bytes, rate;
  unsigned char* data = LoadWAV(f, &length, &channels, &bytes, &rate);
  long after = PeakKiB();
  fclose(f);
  Say("loaded", data ? 1 : 0);
  Say("peakGrowthKiB", before < 0 || after < 0 ? -1 : after - before);
  free(data);
  fflush(stdout);
  return before < 0 ? 4 : 0;
}

int RunChildScenario(const std::string& name, const std::string& conf, const std::string& dir) {
  // OpenAL reads its configuration at its first call, which comes below.
  unsetenv("ALSOFT_DRIVERS");
  setenv("ALSOFT_CONF", conf.c_str(), 1);
  g_fixtures = dir;
  static FileHost host;
  g_audio = new gxtkAudio();
  const std::map<std::string, int (*)()> scenarios = {
      {"mute", ScenarioMute},       {"open", ScenarioOpen},       {"states", ScenarioStates},
      {"suspend", ScenarioSuspend}, {"params", ScenarioParams},   {"load", ScenarioLoad},
      {"discard", ScenarioDiscard}, {"collect", ScenarioCollect}, {"borrow", ScenarioBorrow},
      {"heard", ScenarioHeard},     {"quiet", ScenarioQuiet},     {"stream", ScenarioStream},
      {"tune", ScenarioTune}};
  auto it = scenarios.find(name);
  int status = it == scenarios.end() ? 2 : it->second();
  fflush(stdout);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  g_self = argv[0];
  if (argc == 5 && strcmp(argv[1], "--child") == 0)
    return RunChildScenario(argv[2], argv[3], argv[4]);
  if (argc == 3 && strcmp(argv[1], "--wav-peak") == 0) return WavPeakChild(argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  int status = RUN_ALL_TESTS();
  if (!g_dir.empty()) RunChild({"rm", "-rf", g_dir});
  return status;
}
