#include "controls/fonts.h"

#include <mutex>

#include <QFontDatabase>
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

// The face asked for by name. Where "굴림체" is not installed and the stand-in is, the
// stand-in is asked for directly: asked for by the name it stands in for, the font
// database first looks for near matches of the absent face (fontconfig sorting every
// installed font, about 2.4 million instructions for each script of the text) and
// only then takes the substitution, with the same result.
QStringList Families() {
    static const QStringList families = [] {
        if (!QFontDatabase::hasFamily(kGulimChe) && !QFontDatabase::hasFamily(kGulimCheLatin) &&
            QFontDatabase::hasFamily(kStandIn))
            return QStringList{kStandIn};
        return QStringList{kGulimChe, kGulimCheLatin};
    }();
    return families;
}

}  // namespace

QFont GulimCheFont(int pixelSize, bool bold) {
    InstallSubstitution();
    QFont font;
    font.setFamilies(Families());
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    // The face was drawn with crisp bitmap glyphs at these sizes; no smoothing.
    font.setStyleHint(QFont::TypeWriter, QFont::NoAntialias);
    return font;
}

}  // namespace velt::controls
