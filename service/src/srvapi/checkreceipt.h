#pragma once

#include "taxpapers/basecheck.h"

#include <QVariantMap>

namespace fiscal {
class RegData;
}
namespace frprint {
class TextPrinterDocument;
}

// The receipt of a check that the remote fiscal server has registered, from the fiscal
// properties of its answer ("document" / "data" / "fiscprops"): the answer's properties
// replace the check's positions (a correction, whose document has none, keeps its own)
// and win over what the document builds itself, and the registration data is regData
// with the answer's values where it has them. The check is changed on the way. A check of
// no known kind gives an empty receipt.
// The number of the fiscal document (tag 1040) the server made of a registered check; 0
// when its answer has none.
quint32 registeredDocNumber(const QVariantMap &answer);

frprint::TextPrinterDocument registeredCheckReceipt(fiscal::BaseCheck &check,
                                                    const QVariantMap &answer,
                                                    const fiscal::RegData &regData, bool bso);
