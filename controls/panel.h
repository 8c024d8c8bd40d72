// TPanel: a plain panel with a face colour, an inner and an outer bevel and an
// optional centred caption. Like the panels the window was designed with, a panel that
// is given a name takes it as its caption while its caption still equals the old name
// (unless SetCaptionFromName is off).
#pragma once

#include <QString>
#include <QWidget>

#include "controls/colors.h"

namespace velt::controls {

enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public QWidget {
    Q_OBJECT
public:
    // Starts 185 × 41, raised outer bevel, button-face colour, no caption.
    explicit TPanel(QWidget* parent = nullptr);

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut cut);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut cut);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);

    // Sets the object name; the caption follows it while it equals the old name and
    // CaptionFromName is on.
    void SetName(const QString& name);
    bool CaptionFromName() const { return captionFromName_; }

protected:
    void SetCaptionFromName(bool on) { captionFromName_ = on; }
    void paintEvent(QPaintEvent* event) override;

private:
    TColor color_;
    TBevelCut bevelInner_ = TBevelCut::bvNone;
    TBevelCut bevelOuter_ = TBevelCut::bvRaised;
    QString caption_;
    bool captionFromName_ = true;
};

}  // namespace velt::controls
