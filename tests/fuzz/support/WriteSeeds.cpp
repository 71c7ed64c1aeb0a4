// Writes the seeds of the fuzz targets that read stored data, with the program's own writers, into
// tests/fuzz/corpus/<target>/. Run it again when a stored format changes:
//   build/native/tests/fuzz/native_fuzz_seeds tests/fuzz/corpus
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "classlib/Streams.h"
#include "editor/ColorScheme.h"
#include "editor/Compressor.h"
#include "editor/KeyBindings.h"
#include "editor/Parser.h"
#include "editor/SchemeBuilder.h"

namespace {

// A named blob of stored bytes; the table that strres_data.inc supplies ends with an entry whose
// name is null, which is where the loop in main stops.
struct StrResBlob {
  const char* name;
  const unsigned char* data;
  size_t size;
};
#include "strres_data.inc"

// The corpus folder from the command line, set in main before the first Put, since every seed path
// is built under it.
std::string root;

// Writes the bytes to root/target/name, creating the folders as needed; spaces in the name become
// underscores, so a scheme name like "Dark Blue" gives the file Dark_Blue. The stream is binary,
// so CRLF pairs and zero bytes are written unchanged.
void Put(const std::string& target, const std::string& name, const std::string& bytes) {
  const std::filesystem::path dir = std::filesystem::path(root) / target;
  std::filesystem::create_directories(dir);
  std::string file = name;
  for (char& c : file)
    if (c == ' ') c = '_';
  std::ofstream(dir / file, std::ios::binary) << bytes;
}

// The exact bytes the object's own writer produces, which is what the stored-object targets load.
std::string Saved(const TSM_Base& object) {
  TMemoryStream s;
  object.SaveToStream(s);
  return s.DataString();
}

// Compresses the data with the given method from one memory stream into another.
std::string Pack(const std::string& data, uint8_t method) {
  TMemoryStream in, out;
  in.Write(data.data(), static_cast<long long>(data.size()));
  // The input is rewound after being written, so the compressor reads it from its first byte.
  in.SetPosition(0);
  TCompressor c;
  c.UseStreams = true;
  c.Method = method;
  c.InputStream = &in;
  c.OutputStream = &out;
  c.Compress();
  return out.DataString();
}

// A small style sheet with CRLF line ends that holds a comment, an !important value, a url(),
// single- and double-quoted font names and an @media block. It seeds the compress target as plain
// text and the decompress target once it has been packed.
const char* const kSheet =
    "/* head */\r\nH2, .head2 { colour: navy; color: #000080 ! important;\r\n"
    "  background: url(img/back.gif) no-repeat; font: 12px 'Times New', \"Arial\"; }\r\n"
    "@media print { p.note:hover { margin: 0 1em } }\r\n";

}  // namespace

int main(int argc, char** argv) {
  // Without exactly one argument, the program writes nothing and exits with 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  root = argv[1];

  TSM_Settings plain;
  Put("editor_settings", "defaults", Saved(plain));
  TSM_Settings css;
  BuildStyleSheetSettings(css);
  // Adds macros to both macro lists, so that their seeds hold entries and not only empty lists.
  css.CodeTemplates().AddMacro("rule", "A rule", false, "{\r\n  |\r\n}");
  css.CodeTemplates().AddMacro("Imp", "important", true, "! important");
  css.AutoReplace().AddMacro("teh", "", false, "the");
  Put("editor_settings", "style_sheet", Saved(css));
  Put("code_templates", "two_macros", Saved(css.CodeTemplates()));
  Put("code_templates", "empty", Saved(TCodeTemplates()));
  Put("auto_replace", "style_sheet", Saved(css.AutoReplace()));
  Put("key_bindings", "defaults", Saved(DefaultKeyController()));

  // The parser, once the style sheet scheme is loaded, supplies the keyword table, the character
  // groups and the whole scheme.
  TSourceMemoParser parser(nullptr);
  LoadStyleSheetScheme(parser);
  Put("syntax_keywords", "style_sheet", Saved(*parser.Tables().Keywords));
  Put("char_groups", "style_sheet", Saved(parser.Tables().Groups));
  {
    TMemoryStream s;
    parser.WriteScheme(s);
    Put("scheme", "style_sheet", s.DataString());
  }
  // One seed for the oldest scheme version and one for the current version. The leading byte
  // stores the version as an offset from the oldest, so the oldest writes 0. The file name ends
  // with the version number.
  for (uint16_t version : {kOldestSchemeVersion, kSchemeVersion}) {
    TMemoryStream s;
    StreamWriteByte(s, static_cast<uint8_t>(version - kOldestSchemeVersion));
    parser.Tables().SaveItems(s, version);
    Put("scheme_tables", "style_sheet_" + std::to_string(version), s.DataString());
  }

  std::string bytes;
  // 600 bytes from (i * 7919) >> 3, kept to its low 8 bits, so the values are spread out rather
  // than repeated. For example, i = 1 gives 989, which is stored as 221.
  for (int i = 0; i < 600; ++i) bytes += static_cast<char>((i * 7919) >> 3);
  // Each method packs four inputs: the sheet, nothing at all, the spread bytes, and long runs (300
  // 'a' then 40 zero bytes). The file names are prefixed kh_ or lzh_.
  for (uint8_t method : {uint8_t{cmKH}, uint8_t{cmLZH}}) {
    const std::string tag = method == cmKH ? "kh_" : "lzh_";
    Put("decompress", tag + "sheet", Pack(kSheet, method));
    Put("decompress", tag + "empty", Pack("", method));
    Put("decompress", tag + "bytes", Pack(bytes, method));
    Put("decompress", tag + "runs", Pack(std::string(300, 'a') + std::string(40, '\0'), method));
  }
  Put("compress", "sheet", kSheet);
  Put("compress", "bytes", bytes);

  for (const StrResBlob* b = kStrResBlobs; b->name; ++b)
    Put("strres", b->name, std::string(reinterpret_cast<const char*>(b->data), b->size));

  for (const auto& s : StyleMemoColorSchemes()) Put("color_scheme", s.Name, s.Scheme);

  {
    // A script of reads over a stream of each kind of item.
    TMemoryStream s;
    StreamWriteByte(s, 10);
    // The length is given explicitly because the literal begins with a zero byte.
    s.Write("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x05", 10);
    StreamWriteByte(s, 7);
    StreamWriteByte(s, 1);
    StreamWriteWord(s, 513);
    StreamWriteInteger(s, -2);
    StreamWriteFlags(s, 0x45);
    StreamWriteShortStr(s, "short");
    StreamWriteLongStr(s, "a longer text");
    // The set holds both ends of the 0..255 range and one value in between.
    StreamWriteSet(s, TSet256::Of({0, 65, 255}));
    StreamWriteInteger(s, 3);
    Put("sm_primitives", "each_item", s.DataString());
  }
  std::printf("seeds written to %s\n", root.c_str());
  return 0;
}
