/*
 * Builds the Russian sentences a user reads when files cannot be read or saved, and a few
 * questions and refusals. The failure texts are layered: a full message such as saveFailureText()
 * names the path and takes the part in brackets from failureReason(), which turns to
 * systemErrorText() when the cause is an errno value. The inner phrases therefore start with a
 * small letter and carry no full stop, so that they fit inside a sentence. The functions return
 * text and keep no state of their own; showing it and acting on it is left to the caller.
 */
#include "Messages.h"

#include <QList>
#include <QStringList>

#include <cerrno>
#include <cstring>

namespace wording {

// Expects an errno value saved at the moment of the failure, since later calls may change errno
// itself. Codes that call for the same words share a case, as EACCES and EPERM do.
QString systemErrorText(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("на диске нет места");
#ifdef EDQUOT
    // Not every platform defines this code, so the case is compiled only where the macro exists;
    // elsewhere the numbered text at the end serves.
    case EDQUOT:
        return QStringLiteral("исчерпана дисковая квота");
#endif
    case EFBIG:
        return QStringLiteral("файл слишком велик для этого диска");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав доступа");
    case EROFS:
        return QStringLiteral("диск доступен только для чтения");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода на диске");
    case ENOENT:
        return QStringLiteral("нет такого файла или папки");
    case ENOTDIR:
        return QStringLiteral("часть пути не является папкой");
    case EISDIR:
        return QStringLiteral("на этом месте папка, а не файл");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя файла");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("открыто слишком много файлов");
    case ENOMEM:
        return QStringLiteral("не хватает памяти");
    case ELOOP:
        return QStringLiteral("слишком много символических ссылок");
    case EBUSY:
        return QStringLiteral("файл занят");
#ifdef ETXTBSY
    case ETXTBSY:
        return QStringLiteral("файл открыт в другой программе: закройте его там и сохраните снова");
#endif
    default:
        break;
    }
    // The number goes in beside the system's words, so an unlisted error can still be looked up.
    // strerror() may reuse its buffer, and fromLocal8Bit() copies the text out at once.
    return QStringLiteral("системная ошибка %1: %2")
        .arg(error)
        .arg(QString::fromLocal8Bit(std::strerror(error)));
}

QString failureReason(const store::Failure &failure)
{
    // There is no default, so a compiler that warns about unhandled enum values can point here
    // when a kind is added. None gives an empty string, which would leave callers with empty
    // brackets.
    switch (failure.kind) {
    case store::Failure::None:
        break;
    case store::Failure::NoSuchFolder:
        return QStringLiteral("нет такой папки");
    case store::Failure::NotPlainName:
        return QStringLiteral("это не имя файла в папке записей");
    case store::Failure::Unencodable:
        return QStringLiteral("в кодировке Windows-1251 нельзя записать часть символов");
    case store::Failure::NotRegularFile:
        return QStringLiteral("на этом месте не обычный файл");
    case store::Failure::TooLarge:
        // Whole megabytes by integer division: a limit of 2.5 MB would read as 2.
        return QStringLiteral("файл больше %1 МБ, такого дневника не бывает")
            .arg(store::maxFileSize / (1024 * 1024));
    case store::Failure::Busy:
        return QStringLiteral("его сейчас сохраняет другая копия программы, попробуйте ещё раз");
    case store::Failure::SystemError:
        // An error of 0 means there is no system code to word, and the text already held in the
        // failure is used instead.
        return failure.error != 0 ? systemErrorText(failure.error) : failure.reason;
    case store::Failure::LockFailed:
        // Names the lock's own path, since the callers' sentences name the diary file. With no
        // error number the obstacle is worded as something other than a regular file.
        return QStringLiteral("не удалось взять блокировку дневника %1: %2")
            .arg(failure.lock,
                 failure.error != 0 ? systemErrorText(failure.error)
                                    : QStringLiteral("на этом месте не обычный файл"));
    }
    return {};
}

// The order of the tests matters: a failure with written set must be caught before the later
// texts, which say that the text was not saved or the file not changed.
QString saveFailureText(const store::Failure &failure)
{
    // A file that was not there before the save cannot be called unchanged, so it is said not to
    // have been created.
    const QString untouched
        = failure.existed ? QStringLiteral("не изменён") : QStringLiteral("не создан");
    if (failure.kind == store::Failure::Unencodable) {
        QStringList quoted;
        // UCS-4 keeps a character outside the basic plane whole, where walking the QString would
        // give two surrogate halves. Padding to four digits makes 0xE9 read U+00E9, while 0x1F600
        // keeps its five digits as U+1F600.
        const QList<uint> codePoints = failure.unencodable.toUcs4();
        for (const uint cp : codePoints)
            quoted << QStringLiteral("«%1» (U+%2)")
                          .arg(QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1),
                               QString::number(cp, 16).toUpper().rightJustified(4, u'0'));
        // All three values go into one arg() call, which fills the places in a single pass, so a
        // path that itself contains "%3" is left as it is.
        return QStringLiteral("Текст не сохранён: в кодировке Windows-1251 нельзя записать "
                              "символы %1.\nУберите их и сохраните снова. Ваш текст остался на "
                              "месте, файл\n%2\n%3.")
            .arg(quoted.join(QStringLiteral(", ")), failure.path, untouched);
    }
    // Nothing could take the new text back out of the file: saving again would write it twice.
    if (failure.written)
        return QStringLiteral("Файл\n%1\nсохранён, но система не подтвердила, что он записан на "
                              "диск (%2).\nСохранять его ещё раз не нужно. Ваш текст остался на "
                              "месте.")
            .arg(failure.path, failureReason(failure));
    // Here the new text would make the file too large. If the file already on disk was too large
    // to read, reading is set and the next branch words it through failureReason().
    if (failure.kind == store::Failure::TooLarge && !failure.reading)
        return QStringLiteral("Текст не сохранён: файл\n%1\nстал бы больше %2 МБ, а такой файл "
                              "программа уже не прочитает.\nВаш текст остался на месте, файл %3.")
            .arg(failure.path, QString::number(store::maxFileSize / (1024 * 1024)), untouched);
    if (failure.reading)
        return QStringLiteral("Текст не сохранён: не удалось прочитать, что сейчас в файле\n%1\n"
                              "(%2).\nВаш текст остался на месте, файл не изменён.")
            .arg(failure.path, failureReason(failure));
    return QStringLiteral("Не удалось сохранить файл\n%1\n(%2).\nВаш текст остался на месте, "
                          "файл %3.")
        .arg(failure.path, failureReason(failure), untouched);
}

// The text announces that the program will be closed, but nothing here closes it: the caller has
// to.
QString readFailureText(const store::Failure &failure)
{
    return QStringLiteral("Не удалось прочитать\n%1\n(%2).\nПрограмма будет закрыта.")
        .arg(failure.path, failureReason(failure));
}

QString overwriteQuestion(const QString &path, bool gone)
{
    if (gone)
        return QStringLiteral("Файл\n%1\nудалили, пока он был открыт здесь.\nСоздать его заново "
                              "с Вашим текстом?")
            .arg(path);
    return QStringLiteral("Файл\n%1\nизменился, пока был открыт здесь: его могла изменить "
                          "другая копия программы. Если сохранить, эти изменения пропадут.\n"
                          "Перезаписать файл?")
        .arg(path);
}

QString closeUnsavedQuestion()
{
    return QStringLiteral("Введённый текст не сохранён. Закрыть программу без сохранения?");
}

QString draftQuestion()
{
    return QStringLiteral("Остался текст, который вы не сохранили. Вернуть его?");
}

QString notFoundText(const QString &what, int unreadable)
{
    QString text = QStringLiteral("В ежедневнике не найдено: «%1».").arg(what);
    // The count is put into its own literal before being appended, so a search for "%1" is not
    // mistaken for a place to fill.
    if (unreadable > 0)
        text += QStringLiteral("\nНе удалось прочитать файлов: %1.").arg(unreadable);
    return text;
}

QString programFolderUnknownText()
{
    return QStringLiteral("Не удалось узнать, в какой папке лежит программа, а ежедневник и "
                          "настройки хранятся в этой папке. Программа не запущена.");
}

QString settingsFolderUnknownText()
{
    // The switch is spelled out in the text, so renaming --settings means changing it here too.
    return QStringLiteral("Не удалось узнать, в какой папке лежит эта программа, а файл настроек "
                          "лежит в ней; укажите его ключом --settings. Пароль не изменён.");
}

QString diaryFolderUnknownText()
{
    // Both the --folder switch and the date/notes path are written out here and must keep in step
    // with the program.
    return QStringLiteral("Не удалось узнать, в какой папке лежит эта программа, а ежедневник "
                          "лежит в ней (date/notes); укажите папку ключом --folder. Ничего не "
                          "сделано.");
}

QString
noPasswordText(const store::PasswordHash &setting, const QString &passwdCommand, bool emptyPassword)
{
    // The path comes from setting.failure.path whatever the status, so the caller must have it
    // filled in even for Ok and Invalid.
    QString why;
    switch (setting.status) {
    case store::PasswordHash::Missing:
        why = QStringLiteral("Файл настроек\n%1\nне найден, поэтому пароль доступа не задан.")
                  .arg(setting.failure.path);
        break;
    case store::PasswordHash::Unreadable:
        why = QStringLiteral("Не удалось прочитать файл настроек\n%1\n(%2).")
                  .arg(setting.failure.path, failureReason(setting.failure));
        break;
    case store::PasswordHash::Ok:
        // A hash that reads well can still be that of an empty password, which the password field
        // cannot supply. The caller has to find that out and pass it in; without the flag, Ok gets
        // the same words as Invalid.
        if (emptyPassword) {
            why = QStringLiteral("В файле настроек\n%1\nзаписан пустой пароль доступа, а в поле "
                                 "пароля его не ввести.")
                      .arg(setting.failure.path);
            break;
        }
        Q_FALLTHROUGH();
    case store::PasswordHash::Invalid:
        why = QStringLiteral("В файле настроек\n%1\nнет пароля доступа или он испорчен.")
                  .arg(setting.failure.path);
        break;
    }
    // arg() binds to the last literal alone, so percent signs in the path already placed in why
    // are not touched.
    return why + QStringLiteral("\nЗадайте пароль командой\n%1").arg(passwdCommand);
}

} // namespace wording
