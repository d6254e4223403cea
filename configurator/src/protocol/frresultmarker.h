#pragma once

// Answers that carry a result code begin with "U", then the code (0 for success).
constexpr char FrResultMarker = 'U';
