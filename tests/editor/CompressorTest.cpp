#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "classlib/SafeSave.h"
#include "editor/Compressor.h"
#include "TestSupport.h"

namespace {

std::string Pack(const std::string& data, uint8_t method) {
  TMemoryStream in, out;
  in.Write(data.data(), static_cast<long long>(data.size()));
  in.SetPosition(0);
  TCompressor c;
  c.UseStreams = true;
  c.Method = method;
  c.InputStream = &in;
  c.OutputStream = &out;
  const long long written = c.Compress();
  EXPECT_EQ(written, out.Size());
  return out.DataString();
}

std::string Unpack(const std::string& packed) {
  TMemoryStream in, out;
  in.Write(packed.data(), static_cast<long long>(packed.size()));
  in.SetPosition(0);
  TCompressor c;
  c.UseStreams = true;
  c.InputStream = &in;
  c.OutputStream = &out;
  const long long written = c.Decompress();
  EXPECT_EQ(written, out.Size());
  return out.DataString();
}

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, 0);
  for (char& ch : s) ch = static_cast<char>(rng());
  return s;
}

std::string StyleSheetText(size_t n) {
  static const char* const rules[] = {
      "body { margin: 0; font-family: Verdana, sans-serif; color: #333; }\r\n",
      "H2, .head2 { font-size: 140%; background: url(img/head.gif) no-repeat; }\r\n",
      "/* navigation */\r\n#nav a:hover { color: red ! important; text-decoration: underline }\r\n",
  };
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) s += rules[i % 3];
  s.resize(n);
  return s;
}

std::string WithHeader(const char* sig, uint32_t size, const std::string& body) {
  std::string s(sig, 4);
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(size >> (8 * i)));
  return s + body;
}

}  // namespace

TEST(Compressor, RoundTripsWithBothMethods) {
  struct Case {
    const char* name;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"random", RandomBytes(100000, 1)},
      {"style sheet", StyleSheetText(200000)},
      {"run of 15", std::string(15, 'a') + "b"},
      {"run of 16", std::string(16, 'a')},
      {"run of 4095", std::string(4095, 'z')},
      {"run of 4096", std::string(4096, 'z')},
      {"long runs and text", std::string(10000, ' ') + StyleSheetText(5000) + std::string(70000, '\0')},
      {"one exact block", StyleSheetText(32768)},
      {"two exact blocks", RandomBytes(65536, 2)},
      {"short period", [] {
         std::string s;
         for (int i = 0; i < 50000; ++i) s.push_back("ab"[i % 2]);
         return s;
       }()},
  };
  for (const Case& c : cases) {
    for (uint8_t method : {cmKH, cmLZH}) {
      SCOPED_TRACE(std::string(c.name) + (method == cmKH ? " KH" : " LZH"));
      const std::string packed = Pack(c.data, method);
      ASSERT_GE(packed.size(), 8u);
      EXPECT_EQ(packed.substr(0, 4), method == cmKH ? "WRZL" : "!HZL");
      EXPECT_EQ(Unpack(packed), c.data);
    }
  }
}

TEST(Compressor, KHBlockForms) {
  // Empty input: the header and one empty stored block.
  EXPECT_EQ(Pack("", cmKH), WithHeader("WRZL", 0, std::string("\x01\x00\x80", 3)));
  // Random bytes would grow: the block is stored as it is.
  const std::string random = RandomBytes(1000, 7);
  const std::string packed = Pack(random, cmKH);
  ASSERT_EQ(packed.size(), 8u + 2 + 1 + 1000);
  EXPECT_EQ(static_cast<uint8_t>(packed[10]), 0x80);
  EXPECT_EQ(packed.substr(11), random);
  // A hand-made coded block: sixteen literals fill the first control word, the second holds four
  // literals and a copy of 3 from offset 1 * 16 + 1 = 17.
  const std::string block = std::string("\x40\x00\x00", 3) + "abcdefghijklmnop" + std::string("\x08\x00", 2) +
                            "qrst" + std::string("\x01\x10", 2);
  EXPECT_EQ(Unpack(WithHeader("WRZL", 23, std::string(1, static_cast<char>(block.size())) + '\0' + block)),
            "abcdefghijklmnopqrstdef");
  // An exact multiple of the block size ends with an empty block.
  const std::string exact = Pack(std::string(32768, 'q'), cmKH);
  EXPECT_EQ(exact.substr(exact.size() - 3), std::string("\x01\x00\x80", 3));
}

TEST(Compressor, RunsBecomeSingleItems) {
  struct Case {
    size_t run;
    std::string block;  // packed block after the length word
  } cases[] = {
      // 0x40, control word (one item, bit 15), run item: 0, (R-16)>>8, (R-16)&255, byte.
      {16, std::string("\x40\x80\x00\x00\x00\x00y", 7)},
      {4095, std::string("\x40\x80\x00\x00\x0F\xEFy", 7)},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    const std::string data(c.run, 'y');
    TCompressor::PackKHBlock(reinterpret_cast<const uint8_t*>(data.data()), data.size(), out);
    EXPECT_EQ(std::string(out.begin(), out.end()), c.block) << c.run;
  }
  // A copy item: eight literals, then offset 8 and length 8 as (8 - 3) + (8 << 4), high byte first;
  // the nine control bits sit at the top of their word.
  {
    std::vector<uint8_t> out;
    const std::string twice = "abcdefghabcdefgh";
    TCompressor::PackKHBlock(reinterpret_cast<const uint8_t*>(twice.data()), twice.size(), out);
    EXPECT_EQ(std::string(out.begin(), out.end()), std::string("\x40\x00\x80" "abcdefgh" "\x00\x85", 13));
  }
  // A run of 15 goes through the hash path: more than one item, and it still unpacks.
  std::vector<uint8_t> out;
  const std::string fifteen(15, 'y');
  TCompressor::PackKHBlock(reinterpret_cast<const uint8_t*>(fifteen.data()), 15, out);
  EXPECT_NE(out[3], 0);
}

TEST(Compressor, CorruptInputsRaiseTheCompressorError) {
  const std::string good = Pack(StyleSheetText(5000), cmKH);
  struct Case {
    const char* name;
    std::string packed;
    const char* message;  // part of the expected message
  } cases[] = {
      {"no header", "ABCD\x05\x00\x00\x00", "no valid header"},
      {"too short for a header", "WR", "no valid header"},
      {"size cut off", "WRZL\x05", "Error reading from input stream"},
      {"block cut off", good.substr(0, good.size() / 2), "Error reading from input stream"},
      {"size larger than the data", WithHeader("WRZL", 9999, good.substr(8)), "sizes do not match"},
      {"size smaller than the data", WithHeader("WRZL", 10, good.substr(8)), "sizes do not match"},
      // Copy item at offset 5 with nothing produced yet.
      {"copy before the start", WithHeader("WRZL", 3, std::string("\x05\x00\x40\x80\x00\x00\x50", 7)), "corrupt"},
      // A literal, then a copy reaching 4095 back.
      {"copy offset too far", WithHeader("WRZL", 4, std::string("\x06\x00\x40\x40\x00zz\xFF\xF0", 8)), "corrupt"},
      // Stored block claiming more than a block of output.
      {"block length past the buffer", WithHeader("WRZL", 1, std::string("\xFF\xFF\x80", 3) + std::string(65534, 'a')),
       "corrupt"},
      // Runs adding up past one block of output.
      // Eight runs of 4111 bytes add up past one block of output.
      {"runs past the buffer", WithHeader("WRZL", 40000, [] {
         std::string block("\x23\x00\x40\xFF\xFF", 5);
         for (int i = 0; i < 8; ++i) block += std::string("\x00\x0F\xFF\x61", 4);
         return block;
       }()),
       "corrupt"},
      {"unknown block kind", WithHeader("WRZL", 2, std::string("\x03\x00\x22\x61\x62", 5)), "corrupt"},
      {"LZH cut off", Pack(StyleSheetText(5000), cmLZH).substr(0, 300), "(LZH)"},
      {"LZH huge size", WithHeader("!HZL", 0x7FFFFFFF, std::string("\x12\x34", 2)), "(LZH)"},
  };
  for (const Case& c : cases) {
    try {
      Unpack(c.packed);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const ECompressorException& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

TEST(Compressor, DamagedPackedDataNeverReadsOrWritesOutOfBounds) {
  // Flipped bytes anywhere in both formats: an error or some output, never a stray access (the
  // sanitizers watch this one).
  std::mt19937 rng(42);
  for (uint8_t method : {cmKH, cmLZH}) {
    const std::string good = Pack(StyleSheetText(3000) + RandomBytes(500, 3), method);
    for (int round = 0; round < 300; ++round) {
      std::string bad = good;
      for (int k = 0; k < 3; ++k) bad[8 + rng() % (bad.size() - 8)] = static_cast<char>(rng());
      try {
        Unpack(bad);
      } catch (const ECompressorException&) {
      }
    }
  }
}

TEST(Compressor, AFailedRunLeavesTheOldOutputFile) {
  TempDir dir;
  const std::string packed = dir.File("packed.bin");
  {
    TCompressor c;
    c.InputFileName = dir.Write("in.css", StyleSheetText(20000));
    c.OutputFileName = packed;
    ASSERT_GT(c.Compress(), 8);
  }
  const std::string plain = dir.Write("plain.css", "p { color: red }");
  struct Case {
    const char* what;
    std::string input, output, message;
    std::function<uint32_t(uint32_t)> disk;  // none: room enough
  } cases[] = {
      {"input without a header", plain, dir.Write("out1.css", "old"),
       plain + " : Compressor decompression : this file has no valid header !", nullptr},
      {"a full disk", packed, dir.Write("out2.css", "old"), DiskFullMessage(dir.File("out2.css")),
       [](uint32_t n) { return n / 3; }},
      {"a missing folder", packed, dir.File("none/out3.css"),
       "Compressor (de)compression : Failed to open output file : " + dir.File("none/out3.css"), nullptr},
  };
  for (const Case& c : cases) {
    TCompressor k;
    k.InputFileName = c.input;
    k.OutputFileName = c.output;
    const TSaveWriteLimit old = SetSaveWriteLimit(c.disk);
    std::string message;
    try {
      k.Decompress();
    } catch (const ECompressorException& e) {
      message = e.what();
    }
    SetSaveWriteLimit(old);
    EXPECT_EQ(message, c.message) << c.what;
    if (c.disk || c.input == plain) {
      EXPECT_EQ(ReadWholeFile(c.output), "old") << c.what;
    }
  }
}

TEST(Compressor, FilesAndTheirErrors) {
  TempDir dir;
  const std::string data = StyleSheetText(50000);
  const std::string src = dir.Write("in.css", data);
  TCompressor c;
  c.InputFileName = src;
  c.OutputFileName = dir.File("packed.bin");
  EXPECT_GT(c.Compress(), 8);
  c.InputFileName = dir.File("packed.bin");
  c.OutputFileName = dir.File("out.css");
  EXPECT_EQ(c.Decompress(), 50000);
  EXPECT_EQ(ReadWholeFile(dir.File("out.css")), data);

  c.InputFileName = dir.File("missing.bin");
  EXPECT_THROW(
      {
        try {
          c.Decompress();
        } catch (const ECompressorException& e) {
          EXPECT_EQ(std::string(e.what()),
                    "Compressor (de)compression : Failed to open input file : " + c.InputFileName);
          throw;
        }
      },
      ECompressorException);
  c.InputFileName = src;  // plain text has no header
  EXPECT_THROW(
      {
        try {
          c.Decompress();
        } catch (const ECompressorException& e) {
          EXPECT_EQ(std::string(e.what()), src + " : Compressor decompression : this file has no valid header !");
          throw;
        }
      },
      ECompressorException);

  TCompressor s;
  s.UseStreams = true;
  EXPECT_THROW(s.Compress(), ECompressorException);  // no streams given
}

TEST(Compressor, AdviseChoosesByInputSizeAndPackability) {
  struct Case {
    std::string data;
    bool kh;
    uint8_t methodAfter;
  } cases[] = {
      {StyleSheetText(98303), false, cmLZH},  // under the sampling size
      {StyleSheetText(300000), true, cmAdvise},
      {RandomBytes(300000, 9), false, cmAdvise},
  };
  for (const Case& c : cases) {
    TMemoryStream in;
    in.Write(c.data.data(), static_cast<long long>(c.data.size()));
    in.SetPosition(0);
    TCompressor comp;
    comp.UseStreams = true;
    comp.Method = cmAdvise;
    comp.InputStream = &in;
    EXPECT_EQ(comp.Advise(), c.kh) << c.data.size();
    EXPECT_EQ(comp.Method, c.methodAfter);
    EXPECT_EQ(in.Position(), 0);
  }
  // Method 2 packs with the advised method.
  EXPECT_EQ(Pack(StyleSheetText(300000), cmAdvise).substr(0, 4), "WRZL");
  EXPECT_EQ(Pack(StyleSheetText(1000), cmAdvise).substr(0, 4), "!HZL");
}

TEST(Compressor, AdviceIsAskedAgainForEachInput) {
  // One compressor, method 2, first a small input (advised LZH), then a large packable one (KH),
  // then a small one again: each gets its own advice, and the method stays "advise".
  TCompressor c;
  c.UseStreams = true;
  c.Method = cmAdvise;
  for (const auto& [data, signature] : {std::pair{StyleSheetText(1000), "!HZL"},
                                        std::pair{StyleSheetText(300000), "WRZL"},
                                        std::pair{StyleSheetText(2000), "!HZL"}}) {
    TMemoryStream in, out;
    in.Write(data.data(), static_cast<long long>(data.size()));
    in.SetPosition(0);
    c.InputStream = &in;
    c.OutputStream = &out;
    c.Compress();
    EXPECT_EQ(out.DataString().substr(0, 4), signature) << data.size();
    EXPECT_EQ(c.Method, cmAdvise);
    EXPECT_EQ(Unpack(out.DataString()), data);
  }
}
