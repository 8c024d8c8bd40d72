#include "app/window_messages.h"

#include <QApplication>
#include <QMessageBox>

#include "app/window_log.h"
#include "platform/codepage.h"

namespace velt::app {

void WindowMessages::ShowMessage(const std::string& cp949Text) {
    shown_.push_back(cp949Text);
    LogWindowLine(MessageLogLine(cp949Text));
    if (unattended_) return;
    if (BeforeShow) BeforeShow();
    QString text = QString::fromStdString(velt::platform::Cp949ToUtf8(cp949Text));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok,
                    owner_);
    box.exec();
}

}  // namespace velt::app
