#pragma once
// What the designer paints over and under the designed form. The overlay is
// one mouse-transparent widget over the form's client area, kept on top of
// the controls: drag frames, the rubber band, the placement rectangle,
// alignment guides and the marks of a multiple selection. Each change
// repaints only the old and the new region. The grid is a widget under all
// controls that fills the client area with a tile brush.

#include <QColor>
#include <QLine>
#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <vector>

namespace velmora {

struct TOverlayContent {
    std::vector<QRect> frames;     // drag frames, 2 px
    QRect band;                    // rubber band (null when none)
    QRect placement;               // rectangle of a component being placed
    std::vector<std::pair<QLine, QColor>> guides;
    std::vector<QPoint> marks;     // top-left corners of the mark images
    QPixmap markImage;
    bool operator==(const TOverlayContent& other) const;
};

class TDesignerOverlay : public QWidget {
public:
    explicit TDesignerOverlay(QWidget* client);
    const TOverlayContent& Content() const { return m_content; }
    void SetContent(TOverlayContent content);
    void Clear() { SetContent(TOverlayContent()); }
    // Keeps the overlay over the whole client area and above every child.
    void FollowClient();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRegion Region(const TOverlayContent& content) const;
    TOverlayContent m_content;
};

class TDesignerGrid : public QWidget {
public:
    explicit TDesignerGrid(QWidget* client);
    // Rebuilds the tile: dots of gridColor at multiples of step on background.
    void SetTile(int step, QColor background, QColor gridColor);
    // Keeps the grid under every child and as large as the client area.
    void FollowClient();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPixmap m_tile;
};

} // namespace velmora
