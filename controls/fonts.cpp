#include "controls/fonts.h"

#include <mutex>

#include <QStringList>

namespace velt::controls {

namespace {

const QString kGulimChe = QStringLiteral("굴림체");
const QString kGulimCheLatin = QStringLiteral("GulimChe");
const QString kStandIn = QStringLiteral("NanumGothicCoding");

void InstallSubstitution() {
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitution(kGulimChe, kStandIn);
        QFont::insertSubstitution(kGulimCheLatin, kStandIn);
    });
}

}  // namespace

QFont GulimCheFont(int pixelSize, bool bold) {
    InstallSubstitution();
    QFont font;
    font.setFamilies({kGulimChe, kGulimCheLatin});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    // The face was drawn with crisp bitmap glyphs at these sizes; no smoothing.
    font.setStyleHint(QFont::TypeWriter, QFont::NoAntialias);
    return font;
}

}  // namespace velt::controls
