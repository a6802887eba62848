/*
 * Turns a store failure into Russian text for the user: a failed save names the characters
 * Windows-1251 cannot hold, or else the reason, and a failed read announces that the program will
 * close.
 */
#include "Messages.h"

#include <QStringList>

namespace shell {

QString saveFailureText(const store::Failure &failure)
{
    if (!failure.unencodable.isEmpty()) {
        QStringList quoted;
        // Code points keep a surrogate pair together as one character. For é the hex e9 is raised
        // to E9 and padded to U+00E9; codes of five digits stay whole.
        const QList<uint> codePoints = failure.unencodable.toUcs4();
        for (const uint cp : codePoints)
            quoted << QStringLiteral("«%1» (U+%2)")
                          .arg(QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1),
                               QString::number(cp, 16).toUpper().rightJustified(4, u'0'));
        return QStringLiteral("Текст не сохранён: в кодировке Windows-1251 нельзя записать "
                              "символы %1.\nУберите их и сохраните снова. Ваш текст остался на "
                              "месте, файл\n%2\nне изменён.")
            .arg(quoted.join(QStringLiteral(", ")), failure.path);
    }
    return QStringLiteral("Не удалось сохранить файл\n%1\n(%2).\nВаш текст остался на месте, "
                          "файл не изменён.")
        .arg(failure.path, failure.reason);
}

QString readFailureText(const store::Failure &failure)
{
    return QStringLiteral("Не удалось прочитать\n%1\n(%2).\nПрограмма будет закрыта.")
        .arg(failure.path, failure.reason);
}

} // namespace shell
