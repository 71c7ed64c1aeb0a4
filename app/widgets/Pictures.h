// A picture on a dialog: a bitmap or an icon from the program's resources, drawn at its own size.
#pragma once
#include <memory>
#include <string>

#include "classlib/Controls.h"

struct HICON__;

class TkqPicture : public TGraphicControl {
public:
  explicit TkqPicture(TComponent* owner);
  ~TkqPicture() override;
  // Both size the control to the picture; false (and an empty picture) when the resource is missing.
  bool LoadBitmap(const std::string& resourceName);
  bool LoadIcon(const std::string& resourceName);
  // A system icon (IDI_WARNING...), 32 x 32.
  bool LoadSystemIcon(const char* id);
  bool Empty() const { return !bitmap_ && !icon_; }
  const std::string& ResourceName() const { return name_; }

protected:
  void Paint() override;

private:
  void Clear();
  std::unique_ptr<TBitmap> bitmap_;
  HICON__* icon_ = nullptr;
  bool ownIcon_ = false;
  std::string name_;
};
