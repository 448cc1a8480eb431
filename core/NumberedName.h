#pragma once

#include <QString>

// The name a new file takes on its index'th try when the names before it are taken: base and
// extension first, then base_1, base_2, ... with the same extension, so that every earlier file
// keeps its name.
inline QString NumberedName(const QString &base, const QString &extension, int index) {
    return index == 0 ? base + extension : base + u'_' + QString::number(index) + extension;
}
