// Ogg Vorbis encoder; see ogg.h.
#include "tools/assetgen/ogg.h"

#include <vorbis/vorbisenc.h>

#include <cstring>

namespace assetgen {

namespace {

constexpr int kSerial = 0x48574B31;  // fixed stream serial: same bytes every run
constexpr int kChunk = 1024;         // samples handed to the encoder at a time

// A page is its header bytes followed by its body; appending pages in order builds the Ogg byte
// stream.
void Append(std::vector<uint8_t>& out, const ogg_page& pg) {
  out.insert(out.end(), pg.header, pg.header + pg.header_len);
  out.insert(out.end(), pg.body, pg.body + pg.body_len);
}

}  // namespace

std::vector<uint8_t> EncodeOggVorbis(const Buffer& left, const Buffer& right, float quality) {
  std::vector<uint8_t> out;
  // Unequal lengths give an empty vector, which callers treat as failure.
  if (left.size() != right.size()) return out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 2, kSampleRate, quality) != 0) {
    // Only vi has been initialised at this point, so it is the only thing to clear.
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", "Wandering");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, kSerial);
  ogg_packet header, comm, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comm);
  ogg_stream_packetin(&os, &code);
  ogg_page og;
  while (ogg_stream_flush(&os, &og)) Append(out, og);

  size_t pos = 0;
  bool eos = false;
  while (!eos) {
    size_t n = std::min<size_t>(kChunk, left.size() - pos);
    // Once every sample is handed over, a write of 0 marks the end. The loop then keeps draining
    // until a page flagged end-of-stream comes out; empty input reaches this on the first pass and
    // gives a stream with no audio packets.
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);  // end of stream
    } else {
      // The analysis buffer is one array per channel, so left and right are copied separately.
      float** buf = vorbis_analysis_buffer(&vd, int(n));
      std::memcpy(buf[0], left.data() + pos, n * sizeof(float));
      std::memcpy(buf[1], right.data() + pos, n * sizeof(float));
      vorbis_analysis_wrote(&vd, int(n));
      pos += n;
    }
    // Each ready block is analysed and passed through bitrate management; its packets go into the
    // stream, and full pages are taken out.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        // Stops taking pages once the end-of-stream page has been appended.
        while (!eos && ogg_stream_pageout(&os, &og)) {
          Append(out, og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  // Tears down the state in the reverse order of its setup.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace assetgen
