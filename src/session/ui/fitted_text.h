#pragma once

#include <QFont>
#include <QHash>
#include <QString>

// A line of text fitted to a width: at the largest pixel size up to a maximum at which it
// fits, elided where even the smallest size does not. A grid draws the same few answers and
// names at the same sizes again and again, so each fit is measured once.
class FittedText
{
public:
    struct Fit
    {
        QFont font;
        QString text; // elided where needed
    };

    // Valid until the next call.
    const Fit &fit(const QString &text, double width, int maxPixels, bool bold);

private:
    // Fits for widths no longer drawn (before a resize) are let go past this many.
    static constexpr qsizetype kMaxFits = 1000;

    struct Key
    {
        QString text;
        double width;
        int maxPixels;
        bool bold;

        bool operator==(const Key &) const = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.width, key.maxPixels, key.bold);
        }
    };

    QHash<Key, Fit> m_fits;
};
