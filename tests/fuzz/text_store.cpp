// The document store and its character streams over any text: line splitting, the text given back,
// node lookup by position, and streams walking forward, backward and reading in chunks, all within
// the text. (Moves outside the text are left out here.)
#include "FuzzSupport.h"
#include "editor/TextStreams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t flags = in.Byte();
  const uint16_t probe = in.Word();
  const std::string text = in.Rest();

  TTextStore store;
  store.SetText(text);
  store.SetRawText(true);
  const std::string stored = store.GetText();
  const int32_t length = store.TextLength();
  FUZZ_CHECK(static_cast<int32_t>(stored.size()) == length);
  FUZZ_CHECK(stored.find('\n') == std::string::npos);
  int32_t nodes = 0, sum = 0;
  for (TLineNode* n = store.FirstNode(); n; n = n->Next()) {
    ++nodes;
    FUZZ_CHECK(n->Length >= 0);
    FUZZ_CHECK(!n->Next() || n->Next()->Prev() == n);
    FUZZ_CHECK(n->Text[n->Length] == '\0');
    sum += n->Length;
  }
  FUZZ_CHECK(nodes == store.NodeCount());
  FUZZ_CHECK(sum == length);
  store.SetRawText(false);
  const std::string crlf = store.GetText();
  FUZZ_CHECK(store.ExternalLength(0, length) == static_cast<int32_t>(crlf.size()));
  store.SetRawText(true);

  // Every character through a stream made at its position, and the whole text by walking.
  const int32_t at = length ? probe % length : 0;
  int32_t nodeStart = -1;
  TLineNode* node = store.FindNode(at, &nodeStart);
  if (length) {
    FUZZ_CHECK(node && nodeStart >= 0 && at - nodeStart < node->Length);
    FUZZ_CHECK(node->Text[at - nodeStart] == stored[static_cast<size_t>(at)]);
    auto s = CreateStreamAt(store, at);
    FUZZ_CHECK(s->GetPosition() == at);
    FUZZ_CHECK(s->Peek() == stored[static_cast<size_t>(at)]);
  }
  auto walk = CreateStreamAt(store, 0);
  std::string walked;
  while (!walk->Eof() && walked.size() <= stored.size()) {
    walked += walk->Peek();
    walk->Next();
  }
  FUZZ_CHECK(walked == stored);
  if (length) {
    auto back = CreateStreamAt(store, length - 1);
    std::string reversed;
    for (int32_t i = length - 1; i >= 0; --i) {
      FUZZ_CHECK(back->GetPosition() == i);
      reversed += back->Peek();
      back->Prev();
    }
    FUZZ_CHECK(reversed == ReverseString(stored));
    auto jump = CreateStreamAt(store, 0);
    jump->SetPosition(at);
    FUZZ_CHECK(jump->GetPosition() == at && jump->Peek() == stored[static_cast<size_t>(at)]);
  }
  auto chunks = CreateStreamAt(store, 0);
  std::string read;
  char buffer[64];
  const int chunk = 1 + (flags % 63);
  for (long long n; (n = chunks->Read(buffer, chunk)) > 0 && read.size() <= stored.size();) read.append(buffer, n);
  FUZZ_CHECK(read == stored);

  const std::string zeroEnded = text.substr(0, text.find('\0'));
  TFastMemoryStream fast(zeroEnded.c_str());
  std::string fastRead(zeroEnded.size(), '\0');
  if (!fastRead.empty()) fast.ReadBuffer(fastRead.data(), static_cast<long long>(fastRead.size()));
  FUZZ_CHECK(fastRead == zeroEnded);
  return 0;
}
