#include "controls/km_progress_bar.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmapCache>
#include <QProgressBar>
#include <QWindow>

#include "controls/animate.h"
#include "controls/busy_panel_geometry.h"
#include "controls/fonts.h"
#include "platform/winpath.h"

namespace velt::controls {

namespace {

constexpr char kClipFile[] = "C:\\Kelm\\bin\\ProgressBar.avi";

// The window the panel sits on: the owner's when the owner is a widget, else that of
// the owner's own parent when that is a widget.
QWidget* FindForm(QObject* owner) {
    if (!owner) return nullptr;
    if (auto* widget = qobject_cast<QWidget*>(owner)) return widget->window();
    if (auto* widget = qobject_cast<QWidget*>(owner->parent())) return widget->window();
    return nullptr;
}

}  // namespace

QPixmap ProgressBarPicture() {
    // Drawn once and shared by every panel (the application's pixmap cache holds it).
    static const QString kCacheKey = QStringLiteral("velt-km-progress-bar");
    QPixmap picture;
    if (QPixmapCache::find(kCacheKey, &picture)) return picture;
    picture = QPixmap(200, 64);
    QPainter p(&picture);
    p.fillRect(0, 0, 200, 64, QColor(236, 233, 216));
    QLinearGradient banner(0, 0, 0, 27);
    banner.setColorAt(0, QColor(64, 112, 200));
    banner.setColorAt(1, QColor(24, 60, 140));
    p.fillRect(1, 1, 198, 26, banner);
    p.setPen(Qt::white);
    p.setFont(GulimCheFont(12, true));
    p.drawText(QRect(1, 1, 198, 26), Qt::AlignCenter, QStringLiteral("잠시만 기다려 주십시오 ..."));
    // The slot: a rounded frame around an empty white field.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(120, 130, 150), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(11.5, 30.5, 177, 20), 4, 4);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, 199, 63);
    p.end();
    QPixmapCache::insert(kCacheKey, picture);
    return picture;
}

TKmProgressBar::TKmProgressBar(QObject* owner) : TPanel(FindForm(owner)) {
    setVisible(false);
    QWidget* form = parentWidget();
    if (owner && owner != form)
        connect(owner, &QObject::destroyed, this, [this] { delete this; });
    if (!form) return;

    PlaceOnForm();
    SetBevelOuter(TBevelCut::bvNone);

    image_ = new QLabel(this);
    image_->setGeometry(0, 0, 200, 64);
    image_->setPixmap(ProgressBarPicture());

    animate_ = new TAnimate(this);
    animate_->setVisible(false);
    animate_->move(busy_panel::kClipAt.left, busy_panel::kClipAt.top);
    try {
        const auto host = velt::platform::HostPath(kClipFile);
        animate_->SetFileName(QString::fromStdString(host.string()));
    } catch (const std::exception&) {
        // Missing, unreadable or not playable: the built-in clip, without a word.
        animate_->SetFileName(QString());
        animate_->SetCommonAVI(TCommonAVI::aviFindComputer);
        animate_->SetAutoSize(false);
        const auto& at = busy_panel::kBuiltInClip;
        animate_->setGeometry(at.left, at.top, at.width, at.height);
    }

    progressBar_ = new QProgressBar(this);
    progressBar_->setVisible(false);
    const auto& bar = busy_panel::kStepBar;
    progressBar_->setGeometry(bar.left, bar.top, bar.width, bar.height);
    progressBar_->setRange(0, 100);
    progressBar_->setTextVisible(false);
}

TKmProgressBar::~TKmProgressBar() {
    delete progressBar_;
    delete animate_;
    delete image_;
}

void TKmProgressBar::SetMax(int max) {
    max_ = max;
    progressType_ = TProgressType::ptStep;
    if (progressBar_) {
        progressBar_->setValue(0);
        // A bar whose range is empty would run as a busy bar; it stays empty instead.
        progressBar_->setRange(0, max > 0 ? max : 1);
        progressBar_->setValue(0);
    }
    ShowBusy();
}

void TKmProgressBar::PlaceOnForm() {
    // Centred on the window's outer size, title bar and borders included. A window
    // not yet shown has no frame: the place is taken again each time the panel
    // shows, when the window manager has framed the window.
    // The window system's frame, once the window has one: QWidget::frameGeometry can
    // lag behind the frame the window manager has just put round the window.
    QWidget* form = parentWidget();
    const QWindow* handle = form->windowHandle();
    const QSize outer =
        handle && form->isVisible() ? handle->frameGeometry().size() : form->frameGeometry().size();
    const auto at = busy_panel::PanelPlaceOn(outer.width(), outer.height());
    setGeometry(at.left, at.top, at.width, at.height);
}

void TKmProgressBar::ShowBusy() {
    if (!parentWidget() || !image_) return;
    PlaceOnForm();
    setVisible(true);
    raise();
    image_->repaint();
    if (progressType_ == TProgressType::ptAni) {
        animate_->setVisible(true);
        animate_->SetActive(true);
        animate_->repaint();
    } else {
        progressBar_->setVisible(true);
        progressBar_->repaint();
    }
}

void TKmProgressBar::HideBusy() {
    if (!parentWidget() || !image_) return;
    if (progressType_ == TProgressType::ptAni) {
        animate_->SetActive(false);
        animate_->setVisible(false);
    } else {
        progressBar_->setVisible(false);
    }
    setVisible(false);
}

}  // namespace velt::controls
