#pragma once
// Image lists: images of one size, addressed by index, drawn on canvases and
// shown on menu items and buttons. Streams carry the images as the binary
// property "Bitmap".

#include "host/gui/GraphicsTypes.h"
#include "host/rtl/Component.h"
#include "host/rtl/Method.h"

#include <QIcon>
#include <QImage>
#include <vector>

namespace velmora {

class TBitmap;
class TCanvas;
class TIcon;
class TStream;

class TCustomImageList : public TComponent {
    VELMORA_CLASS(TCustomImageList, TComponent)

    explicit TCustomImageList(TComponent* owner);
    ~TCustomImageList() override;
    static void Publish();

    int Width() const { return m_width; }
    // Changing the size clears the list.
    void SetWidth(int width);
    int Height() const { return m_height; }
    void SetHeight(int height);
    int Count() const { return int(m_images.size()); }
    TColor BkColor() const { return m_bkColor; }
    void SetBkColor(TColor color) { m_bkColor = color; }
    bool Masked() const { return m_masked; }
    void SetMasked(bool masked) { m_masked = masked; }

    // Adds the image (split into several when it is a multiple of Width
    // wide); the mask's black pixels are kept. Returns the first index.
    int Add(TBitmap* image, TBitmap* mask = nullptr);
    // Pixels of maskColor become transparent.
    int AddMasked(TBitmap* image, TColor maskColor);
    int AddIcon(TIcon* icon);
    int AddImage(const QImage& image);
    void Replace(int index, TBitmap* image, TBitmap* mask = nullptr);
    // Raises EInvalidOperation "Image list index out of bounds (%d)".
    void Delete(int index);
    void Move(int curIndex, int newIndex);
    void Clear();
    // Copies the image into the bitmap (sized to the list's images).
    void GetBitmap(int index, TBitmap* bitmap) const;
    void GetIcon(int index, TIcon* icon) const;
    void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true) const;

    QImage Image(int index) const;
    QIcon Icon(int index) const;

    void Assign(TPersistent* source) override;
    void DefineProperties(TFiler* filer) override;

    TNotifyEvent OnChange;

protected:
    virtual void Change();

private:
    void CheckIndex(int index) const;
    QImage Fit(const QImage& image) const;
    void ReadImages(TStream& stream);
    void WriteImages(TStream& stream) const;

    int m_width = 16;
    int m_height = 16;
    TColor m_bkColor = clNone;
    bool m_masked = true;
    std::vector<QImage> m_images;
};

class TImageList : public TCustomImageList {
    VELMORA_CLASS(TImageList, TCustomImageList)

    explicit TImageList(TComponent* owner) : TCustomImageList(owner) {}
};

} // namespace velmora
