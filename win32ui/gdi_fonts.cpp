/*
 * Picks, once, the face for the window's fixed-pitch Korean text and builds GDI fonts on it.
 * ChooseFace tries each preferred name through FindFace, which enumerates matching families on the
 * screen DC and keeps the first face reported. Failing those, it takes any face with the Hangul
 * character set, and failing that, the first name as written. GulimCheFace caches the choice in a
 * function-local static, so enumeration runs only on the first call. CreateGulimCheFont copies
 * that face into each LOGFONTW it builds.
 */
#include "win32ui/gdi_fonts.h"

namespace velt::win32ui {

namespace {

int CALLBACK NoteFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<std::wstring*>(found) = font->lfFaceName;
    // Returning zero stops the enumeration after the first callback, so found holds at most one
    // face and stays empty when nothing matches.
    return 0;  // the first is enough
}

std::wstring FindFace(const wchar_t* name, BYTE charset) {
    LOGFONTW wanted{};
    wanted.lfCharSet = charset;
    // A null name leaves lfFaceName empty, which enumerates every face of the character set.
    if (name) lstrcpynW(wanted.lfFaceName, name, LF_FACESIZE);
    std::wstring found;
    const HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(dc, &wanted, NoteFace, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

std::wstring ChooseFace() {
    for (const wchar_t* name : {L"굴림체", L"GulimChe", L"NanumGothicCoding"}) {
        const std::wstring face = FindFace(name, DEFAULT_CHARSET);
        if (!face.empty()) return face;
    }
    const std::wstring hangul = FindFace(nullptr, HANGUL_CHARSET);
    return hangul.empty() ? L"굴림체" : hangul;
}

}  // namespace

const std::wstring& GulimCheFace() {
    static const std::wstring face = ChooseFace();
    return face;
}

HFONT CreateGulimCheFont(int pixelSize, bool bold) {
    LOGFONTW font{};
    font.lfHeight = -pixelSize;  // the character height, without the internal leading
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = NONANTIALIASED_QUALITY;
    font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    lstrcpynW(font.lfFaceName, GulimCheFace().c_str(), LF_FACESIZE);
    return CreateFontIndirectW(&font);
}

}  // namespace velt::win32ui
