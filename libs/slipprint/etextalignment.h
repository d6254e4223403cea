/*
 * Numbers the text alignments; print block maps carry these numbers, so existing values must not
 * change.
 */
#pragma once

#include <QtGlobal>

namespace frprint {

enum ETextAlignment : quint8 {
    TextAlignLeft = 0,
    TextAlignCenter = 1,
    TextAlignRight = 2,
};

} // namespace frprint
