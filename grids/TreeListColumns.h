// The columns and bands of the text tree. A column is a component of the form attached to one tree;
// its index in the tree's column list is also the index of its text in every node. Bands are the
// items of the tree's band collection; columns sit in them by band index, header row and position.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Graphics.h"
#include "classlib/StdCtrls.h"
#include "grids/TreeNodes.h"

class TCustomgxTreeListControl;
class TgxTreeListColumn;
class TgxTreeListBands;

enum TgxGridBandFixed { bfNone, bfLeft, bfRight };

using TgxTLCustomDrawCell = std::function<void(
    TObject* Sender, TCanvas& ACanvas, const TRect& ARect, TgxTreeListNode* ANode, TgxTreeListColumn* AColumn,
    bool ASelected, bool AFocused, bool ANewItemRow, std::string& AText, TColor& AColor, TFont& AFont,
    TAlignment& AAlignment, bool& ADone)>;
using TgxTLCustomDrawHeader = std::function<void(
    TObject* Sender, TgxTreeListColumn* AColumn, TCanvas& ACanvas, const TRect& ARect, std::string& AText,
    TColor& AColor, TFont& AFont, TAlignment& AAlignment, TgxTreeListColumnSort& ASorted, bool& ADone)>;

class TgxTreeListBand {
public:
  explicit TgxTreeListBand(TgxTreeListBands* Collection);
  TgxTreeListBands* Collection() const { return collection_; }
  int Index() const;
  // Moves the band; a fixed band stays where it is. The columns follow their band.
  void SetIndex(int NewIndex);
  void Assign(const TgxTreeListBand& Source);
  void RestoreDefaults();

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& Value);
  bool DisableCustomizing() const { return disableCustomizing_; }
  void SetDisableCustomizing(bool Value);
  bool DisableDragging() const { return disableDragging_; }
  void SetDisableDragging(bool Value) { disableDragging_ = Value; }
  TgxGridBandFixed Fixed() const { return fixed_; }
  // Left-fixed bands go first, right-fixed ones last; only one of each; a hidden band is not fixed.
  void SetFixed(TgxGridBandFixed Value);
  int MinWidth() const { return minWidth_; }
  void SetMinWidth(int Value);
  bool Sizing() const { return sizing_; }
  void SetSizing(bool Value);
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  int Width() const { return width_; }
  void SetWidth(int Value);

private:
  void Changed(bool AllBands);
  TgxTreeListBands* collection_;
  TAlignment alignment_ = TAlignment::taCenter;
  std::string caption_;
  bool disableCustomizing_ = false, disableDragging_ = false;
  TgxGridBandFixed fixed_ = bfNone;
  int minWidth_ = 30;
  bool sizing_ = true, visible_ = true;
  int width_ = 250;
};

class TgxTreeListBands {
public:
  explicit TgxTreeListBands(TCustomgxTreeListControl* TreeList) : tree_(TreeList) {}
  TCustomgxTreeListControl* TreeList() const { return tree_; }
  int Count() const { return static_cast<int>(items_.size()); }
  TgxTreeListBand* Items(int Index) const;
  TgxTreeListBand* Add();
  // Removes a band: its columns lose their band (-1), later bands' columns move down one.
  void Delete(int Index);
  void Clear();
  void Assign(const TgxTreeListBands& Source);
  void BeginUpdate() { ++updateLock_; }
  void EndUpdate();
  int IndexOf(const TgxTreeListBand* Band) const;
  // Between band indexes and the indexes among the visible bands; -1 out of range.
  int VisibleIndexOf(int Index) const;
  int AbsoluteIndexOf(int VisibleIndex) const;
  int VisibleCount() const;

private:
  friend class TgxTreeListBand;
  void Move(int From, int To);
  void Changed();
  TCustomgxTreeListControl* tree_;
  std::vector<std::unique_ptr<TgxTreeListBand>> items_;
  int updateLock_ = 0;
  bool changed_ = false;
};

class TgxTreeListColumn : public TComponent {
public:
  explicit TgxTreeListColumn(TComponent* AOwner);
  ~TgxTreeListColumn() override;

  TCustomgxTreeListControl* TreeList() const { return tree_; }
  // Removes the column from its old tree and adds it to the new one.
  void SetTreeList(TCustomgxTreeListControl* Value);
  virtual int Index() const;
  // Moves the column in the tree's list; every node's texts follow it.
  virtual void SetIndex(int NewIndex);
  virtual void Assign(const TgxTreeListColumn& Source);
  virtual void RestoreDefaults();

  TAlignment Alignment() const { return alignmentSet_ ? alignment_ : GetDefaultAlignment(); }
  void SetAlignment(TAlignment Value);
  std::string Caption() const { return captionSet_ ? caption_ : GetDefaultCaption(); }
  void SetCaption(const std::string& Value);
  TColor Color() const;
  void SetColor(TColor Value);
  TFont& Font() { return font_; }
  bool FontChanged() const { return fontSet_; }
  bool ReadOnly() const { return readOnlySet_ ? readOnly_ : GetDefaultReadOnly(); }
  void SetReadOnly(bool Value);
  int Width() const { return widthSet_ ? width_ : std::max(GetDefaultWidth(), minWidth_); }
  void SetWidth(int Value);
  int MinWidth() const { return minWidth_; }
  void SetMinWidth(int Value);
  bool DisableCaption() const { return disableCaption_; }
  void SetDisableCaption(bool Value);
  bool DisableCustomizing = false;
  bool DisableDragging = false;
  bool DisableEditor = false;
  TAlignment HeaderAlignment() const { return headerAlignment_; }
  void SetHeaderAlignment(TAlignment Value);
  // Created on first use.
  TBitmap* HeaderGlyph();
  bool HasHeaderGlyph() const { return glyph_ != nullptr; }
  void SetHeaderGlyph(TBitmap* Value);
  int HeaderMaxLineCount() const { return headerMaxLineCount_; }
  void SetHeaderMaxLineCount(int Value);
  bool Sizing() const { return sizing_; }
  void SetSizing(bool Value);
  TgxTreeListColumnSort Sorted() const { return sorted_; }
  void SetSorted(TgxTreeListColumnSort Value);
  bool TabStop = true;
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  int BandIndex() const { return bandIndex_; }
  void SetBandIndex(int Value);
  int RowIndex() const { return rowIndex_; }
  void SetRowIndex(int Value);
  // Position among the shown columns of its band row.
  int ColIndex() const;
  void SetColIndex(int Value);
  // Place in the tree's sorted-column list, -1 when not set ("SortedOrder" of the stored form).
  int SortedOrder = -1;
  bool IsSortedOrderStored() const;
  // Which values were set (and so are stored).
  bool IsAlignmentStored() const { return alignmentSet_ && alignment_ != GetDefaultAlignment(); }
  bool IsCaptionStored() const { return captionSet_ && caption_ != GetDefaultCaption(); }
  bool IsWidthStored() const { return widthSet_; }
  bool IsColorStored() const { return colorSet_; }

  TgxTLCustomDrawCell OnCustomDrawCell;
  TgxTLCustomDrawHeader OnCustomDrawColumnHeader;

  virtual bool HasCustomDrawCell() const { return static_cast<bool>(OnCustomDrawCell); }
  virtual bool CanEditCell() const { return !DisableEditor; }
  virtual TAlignment GetDefaultAlignment() const { return TAlignment::taLeftJustify; }
  virtual std::string GetDefaultCaption() const { return {}; }
  virtual bool GetDefaultReadOnly() const { return false; }
  virtual int GetDefaultWidth() const { return 100; }
  virtual int GetTextWidth(TCanvas& Canvas, const std::string& Text);
  virtual std::string GetDisplayText(TgxTreeListNode* Node, const std::string& Text);
  // The tree's font was changed: copied again unless the column has its own.
  void ParentFontChanged();
  // The edit mask of a mask column; empty for a plain one.
  virtual std::string EditMask() const { return {}; }

  // Stored forms: a column is stored as a child of its tree and read back into it.
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  void SetParentComponent(TComponent* Value) override;

protected:
  void Changed();
  void PublishProperties(TFiler& Filer) override;

private:
  friend class TCustomgxTreeListControl;
  friend class TgxTreeListBands;
  TCustomgxTreeListControl* tree_ = nullptr;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  std::string caption_;
  TColor color_ = clWindow;
  TFont font_;
  bool readOnly_ = false;
  int width_ = 100;
  int minWidth_ = 20;
  bool alignmentSet_ = false, captionSet_ = false, colorSet_ = false, fontSet_ = false, readOnlySet_ = false,
       widthSet_ = false;
  bool copyingFont_ = false;
  bool disableCaption_ = false;
  TAlignment headerAlignment_ = TAlignment::taLeftJustify;
  std::unique_ptr<TBitmap> glyph_;
  int headerMaxLineCount_ = 1;
  bool sizing_ = true;
  TgxTreeListColumnSort sorted_ = csNone;
  bool visible_ = true;
  int bandIndex_ = 0;
  int rowIndex_ = 0;
};

// A column whose in-place editor applies an edit mask.
class TgxTreeListMaskColumn : public TgxTreeListColumn {
public:
  explicit TgxTreeListMaskColumn(TComponent* AOwner) : TgxTreeListColumn(AOwner) {}
  std::string EditMask() const override { return editMask_; }
  void SetEditMask(const std::string& Value) { editMask_ = Value; }
  void Assign(const TgxTreeListColumn& Source) override;

protected:
  void PublishProperties(TFiler& Filer) override;

private:
  std::string editMask_;
};
