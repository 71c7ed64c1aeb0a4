// mvhostclient: a host of "MarvaneLite.Application" for the tests. It makes the object through COM as
// a host does, calls its members through IDispatch as the arguments ask, and writes what each call
// gave into a file, one line a call (line breaks and tabs written as \r, \n and \t):
//   mvhostclient <output file> <command> <argument> ...
//   edit-inline <text>, edit-block <text>   EditStyle: "edit True [<text>]" or "edit error <text>"
//   put <text>                              StyleText put: "put ok" or "put error <text>"
//   inline-style <text>, style-text <text>  EditInlineStyle, EditStyleText: "<command> ok" or error
//   edit-sheet <file>                       EditStyleSheet: "edit-sheet True" or error
//   open <file>                             OpenFile: "open True" or error
//   preview <text>                          PreviewFile put: "preview ok" or error
//   get <anything>                          StyleText get: "get [<text>]" or error
//   inline-get <anything>                   GetStyleTextAsInlineStyle: "inline-get [<text>]" or error
//   owned <0|1>                             EditStyle names a window of this host as its owner
//   hold <milliseconds>                     keeps the object that long: "held"
//   again <count>                           lets go of the object and at once makes a new one, count
//                                           times: "again <i> ok" or "again <i> error <code>"
// An error line is "<command> error <text>", the text the call's error gave (its code when none).
// Texts on the command line take \r, \n, \t, \0 (a NUL character) and \q (a double quote, which the
// command line keeps for itself) too; NUL is written as \0.
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c == '0' ? '\0' : c == 'q' ? '"' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s)
    out += c == '\r' ? "\\r" : c == '\n' ? "\\n" : c == '\t' ? "\\t" : c == '\0' ? "\\0" : std::string(1, c);
  return out;
}

std::wstring Wide(const std::string& s) {
  std::wstring w(s.size(), L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), static_cast<int>(w.size()));
  w.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return w;
}

std::string Narrow(const wchar_t* w, size_t n) {
  std::string s(n * 3, '\0');
  const int k = WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(n), s.data(), static_cast<int>(s.size()), nullptr, nullptr);
  s.resize(k > 0 ? static_cast<size_t>(k) : 0);
  return s;
}

FILE* out_ = nullptr;

void Write(const std::string& line) {
  std::fputs((line + "\n").c_str(), out_);
  std::fflush(out_);
}

// Calls a member by name with its arguments in DISPPARAMS' order (the last first); the error's text
// when it failed.
bool Invoke(IDispatch* app, const wchar_t* member, WORD flags, VARIANT* args, UINT count, VARIANT* result,
            std::string& error) {
  DISPID id = 0;
  LPOLESTR name = const_cast<LPOLESTR>(member);
  HRESULT hr = app->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) {
    error = "no member";
    return false;
  }
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params = {args, flags == DISPATCH_PROPERTYPUT ? &put : nullptr, count,
                       flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
  EXCEPINFO info{};
  hr = app->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &info, nullptr);
  if (SUCCEEDED(hr)) return true;
  char code[16];
  std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(hr));
  error = info.bstrDescription ? Narrow(info.bstrDescription, SysStringLen(info.bstrDescription)) : code;
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrHelpFile);
  return false;
}

// The host's own window, named as the owner of its edits when asked to.
HWND owner_ = nullptr;

void EditStyle(IDispatch* app, const std::string& text, long type) {
  const std::wstring wide = Wide(text);
  BSTR style = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  VARIANT args[3];
  VariantInit(&args[0]);
  args[0].vt = VT_I4;
  args[0].lVal = static_cast<LONG>(reinterpret_cast<LONG_PTR>(owner_));
  VariantInit(&args[1]);
  args[1].vt = VT_I4;
  args[1].lVal = type;
  VariantInit(&args[2]);
  args[2].vt = VT_BYREF | VT_BSTR;
  args[2].pbstrVal = &style;
  VARIANT result;
  VariantInit(&result);
  std::string error;
  if (Invoke(app, L"EditStyle", DISPATCH_METHOD, args, 3, &result, error))
    Write(std::string("edit ") + (result.vt == VT_BOOL && result.boolVal ? "True" : "False") + " [" +
          Escape(Narrow(style, SysStringLen(style))) + "]");
  else
    Write("edit error " + error);
  SysFreeString(style);
  VariantClear(&result);
}

void PutStyleText(IDispatch* app, const std::string& text) {
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_BSTR;
  const std::wstring wide = Wide(text);
  arg.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  std::string error;
  Write(Invoke(app, L"StyleText", DISPATCH_PROPERTYPUT, &arg, 1, nullptr, error) ? "put ok" : "put error " + error);
  VariantClear(&arg);
}

// A member that takes one string, by value or (in, out) by reference; its result as "True"/"False"
// (empty when it has none).
void CallWithText(IDispatch* app, const std::string& command, const wchar_t* member, WORD flags,
                  const std::string& text, bool byReference) {
  const std::wstring wide = Wide(text);
  BSTR value = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  VARIANT arg;
  VariantInit(&arg);
  if (byReference) {
    arg.vt = VT_BYREF | VT_BSTR;
    arg.pbstrVal = &value;
  } else {
    arg.vt = VT_BSTR;
    arg.bstrVal = value;
  }
  VARIANT result;
  VariantInit(&result);
  std::string error;
  if (Invoke(app, member, flags, &arg, 1, flags == DISPATCH_PROPERTYPUT ? nullptr : &result, error))
    Write(command + (result.vt == VT_BOOL ? (result.boolVal ? " True" : " False") : " ok"));
  else
    Write(command + " error " + error);
  SysFreeString(value);
  VariantClear(&result);
}

IDispatch* MakeObject() {
  CLSID clsid{};
  IDispatch* app = nullptr;
  if (FAILED(CLSIDFromProgID(L"MarvaneLite.Application", &clsid))) return nullptr;
  const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&app));
  if (FAILED(hr)) {
    char code[16];
    std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(hr));
    Write(std::string("create error ") + code);
    return nullptr;
  }
  return app;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !(out_ = std::fopen(argv[1], "w"))) return 2;
  if (FAILED(CoInitialize(nullptr))) return 3;
  IDispatch* app = MakeObject();
  if (!app) {
    Write("no object");
    return 4;
  }
  Write("connected");
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string command = argv[i], argument = Unescape(argv[i + 1]);
    if (command == "edit-inline" || command == "edit-block")
      EditStyle(app, argument, command == "edit-block" ? 1 : 0);
    else if (command == "put")
      PutStyleText(app, argument);
    else if (command == "inline-style")
      CallWithText(app, command, L"EditInlineStyle", DISPATCH_METHOD, argument, false);
    else if (command == "style-text")
      CallWithText(app, command, L"EditStyleText", DISPATCH_METHOD, argument, false);
    else if (command == "edit-sheet")
      CallWithText(app, command, L"EditStyleSheet", DISPATCH_METHOD, argument, false);
    else if (command == "open")
      CallWithText(app, command, L"OpenFile", DISPATCH_METHOD, argument, true);
    else if (command == "get" || command == "inline-get") {
      VARIANT result;
      VariantInit(&result);
      std::string error;
      const bool got = command == "get"
                           ? Invoke(app, L"StyleText", DISPATCH_PROPERTYGET, nullptr, 0, &result, error)
                           : Invoke(app, L"GetStyleTextAsInlineStyle", DISPATCH_METHOD, nullptr, 0, &result, error);
      if (got && result.vt == VT_BSTR)
        Write(command + " [" + Escape(Narrow(result.bstrVal, SysStringLen(result.bstrVal))) + "]");
      else
        Write(command + " error " + error);
      VariantClear(&result);
    } else if (command == "preview")
      CallWithText(app, command, L"PreviewFile", DISPATCH_PROPERTYPUT, argument, false);
    else if (command == "owned")
      owner_ = argument == "1" ? CreateWindowA("STATIC", "mvhostclient", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                               nullptr, nullptr)
                               : nullptr;
    else if (command == "hold") {
      Sleep(static_cast<DWORD>(std::atol(argument.c_str())));
      Write("held");
    } else if (command == "again") {
      for (int n = 1, count = std::atoi(argument.c_str()); n <= count; ++n) {
        app->Release();
        app = MakeObject();
        // A call on the new object: the server that made it serves it.
        VARIANT result;
        VariantInit(&result);
        std::string error;
        if (app && Invoke(app, L"IsMarvaneLite", DISPATCH_METHOD, nullptr, 0, &result, error))
          Write("again " + std::to_string(n) + " ok");
        else
          Write("again " + std::to_string(n) + " error " + (app ? error : "no object"));
        VariantClear(&result);
        if (!app) return 5;
      }
    }
  }
  app->Release();
  CoUninitialize();
  Write("released");
  std::fclose(out_);
  return 0;
}
