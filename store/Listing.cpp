#include "Listing.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <dirent.h>
#endif

namespace store {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

int compareListed(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // By value: leading zeros aside, the longer run is the larger, and runs of one
            // length compare digit by digit, so no run is too long to compare.
            while (i < a.size() && a[i] == u'0')
                ++i;
            while (j < b.size() && b[j] == u'0')
                ++j;
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            if (endA - i != endB - j)
                return endA - i < endB - j ? -1 : 1;
            for (; i < endA; ++i, ++j) {
                if (a[i] != b[j])
                    return a[i] < b[j] ? -1 : 1;
            }
            j = endB;
            continue;
        }
        const char16_t x = a[i].toLower().unicode();
        const char16_t y = b[j].toLower().unicode();
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    const qsizetype restA = a.size() - i;
    const qsizetype restB = b.size() - j;
    if (restA != restB)
        return restA < restB ? -1 : 1;
    // Equal so ("01" and "1", "ABC" and "abc"): the plain order of names decides.
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded : a.compare(b, Qt::CaseSensitive);
}

namespace {

// A name as bytes whose plain order is the list's: each character in small letters, each run of
// digits as a '0' (which orders it against other characters as any digit would), the count of its
// digits without leading zeros, then those digits; each unit as two bytes, the high one first, for
// memcmp() to compare. Ten years of names sort several times faster so than by comparing them
// character by character. Writes at most eight bytes a character and returns the end.
uchar *writeListedKey(QStringView name, uchar *out)
{
    const auto put = [&out](char16_t unit) {
        *out++ = uchar(unit >> 8);
        *out++ = uchar(unit & 0xff);
    };
    for (qsizetype i = 0; i < name.size();) {
        const char16_t c = name[i].unicode();
        if (!isDigit(name[i])) {
            if (c < 0x80)
                put(c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c);
            else
                put(name[i].toLower().unicode());
            ++i;
            continue;
        }
        while (i < name.size() && name[i] == u'0')
            ++i;
        qsizetype end = i;
        while (end < name.size() && isDigit(name[end]))
            ++end;
        const quint32 digits = quint32(end - i);
        put(u'0');
        put(char16_t(digits >> 16));
        put(char16_t(digits & 0xffff));
        for (; i < end; ++i)
            put(name[i].unicode());
    }
    return out;
}

} // namespace

void sortListed(QStringList &names)
{
    // The key's first sixteen bytes as two numbers, zeros after its end: they place nearly every
    // day file's name (a number of up to four digits and what follows it) without a look at the
    // whole key. A shorter key whose bytes so far are the same comes first or ties, as it does by
    // memcmp() and the length after it; only equal heads look further.
    struct Keyed
    {
        quint64 head[2];
        qsizetype row;
    };
    struct Span
    {
        size_t from;
        size_t size;
    };
    const auto headOf = [](const uchar *key, size_t size, size_t at) {
        quint64 head = 0;
        for (size_t i = at; i < at + 8; ++i)
            head = head << 8 | (i < size ? key[i] : 0);
        return head;
    };
    size_t room = 0;
    for (const QString &name : std::as_const(names))
        room += 8 * size_t(name.size());
    const std::unique_ptr<uchar[]> keys(new uchar[room]);
    std::vector<Keyed> keyed;
    std::vector<Span> spans;
    keyed.reserve(size_t(names.size()));
    spans.reserve(size_t(names.size()));
    uchar *const all = keys.get();
    uchar *end = all;
    for (qsizetype row = 0; row < names.size(); ++row) {
        uchar *const from = end;
        end = writeListedKey(names[row], from);
        const size_t size = size_t(end - from);
        keyed.push_back({{headOf(from, size, 0), headOf(from, size, 8)}, row});
        spans.push_back({size_t(from - all), size});
    }
    // By the heads first, a byte at a time from the last (a sort that keeps the order of equals,
    // passing over bytes every key holds alike, as the high bytes of most characters are), then
    // each run of equal heads by the whole keys.
    std::vector<Keyed> spare(keyed.size());
    for (int byte = 15; byte >= 0 && keyed.size() > 1; --byte) {
        const auto digit = [byte](const Keyed &one) {
            const quint64 head = one.head[byte / 8];
            return size_t((head >> (8 * (7 - byte % 8))) & 0xff);
        };
        size_t counts[256] = {};
        for (const Keyed &one : keyed)
            ++counts[digit(one)];
        if (*std::max_element(std::begin(counts), std::end(counts)) == keyed.size())
            continue;
        size_t at = 0;
        for (size_t &count : counts)
            at += std::exchange(count, at);
        for (const Keyed &one : keyed)
            spare[counts[digit(one)]++] = one;
        keyed.swap(spare);
    }
    const auto byWholeKey = [&](const Keyed &a, const Keyed &b) {
        const Span &x = spans[size_t(a.row)];
        const Span &y = spans[size_t(b.row)];
        int byKey = std::memcmp(all + x.from, all + y.from, std::min(x.size, y.size));
        if (byKey == 0 && x.size != y.size)
            byKey = x.size < y.size ? -1 : 1;
        return byKey != 0 ? byKey < 0 : compareListed(names[a.row], names[b.row]) < 0;
    };
    for (auto run = keyed.begin(); run != keyed.end();) {
        const auto end = std::find_if(run + 1, keyed.end(), [&](const Keyed &one) {
            return one.head[0] != run->head[0] || one.head[1] != run->head[1];
        });
        if (end - run > 1)
            std::sort(run, end, byWholeKey);
        run = end;
    }
    QStringList sorted;
    sorted.reserve(names.size());
    for (const Keyed &one : keyed)
        sorted.append(std::move(names[one.row]));
    names = std::move(sorted);
}

Listing checkFolder(const QString &folder)
{
    Listing result;
    const Presence presence = probe(folder);
    if (presence.state == Presence::Failed) {
        result.failure = failureAt(folder, Failure::SystemError, presence.error);
        return result;
    }
    if (!presence.folder) {
        result.failure = failureAt(folder, Failure::NoSuchFolder);
        return result;
    }
#ifdef Q_OS_UNIX
    // A folder that cannot be read lists as empty, and the next day file would then be 001.
    if (DIR *dir = ::opendir(QFile::encodeName(folder).constData())) {
        ::closedir(dir);
    } else {
        result.failure = failureAt(folder, Failure::SystemError, errno);
        return result;
    }
#else
    if (!QFileInfo(folder).isReadable()) {
        result.failure = failureAt(folder, Failure::SystemError, EACCES);
        return result;
    }
#endif
    result.ok = true;
    return result;
}

Listing listFiles(const QString &folder)
{
    Listing result = checkFolder(folder);
    if (!result.ok)
        return result;
#ifdef Q_OS_WIN
    result.names = visibleFiles(folder);
#else
    // Read straight from the system: QDir pays for a QFileInfo per name, several times what the
    // system takes to list ten years of day files. Hidden names and names that are no UTF-8
    // (which Qt could not open again) are left out, as QDir leaves them.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const Failure failed = forEachVisibleFile(folder, [&](QByteArrayView bytes, bool ascii) {
        result.names.append(ascii ? QString::fromLatin1(bytes) : utf8.decode(bytes));
    });
    if (!failed.isEmpty()) {
        result.ok = false;
        result.failure = failed;
        result.names.clear();
        return result;
    }
#endif
    sortListed(result.names);
    return result;
}

} // namespace store
