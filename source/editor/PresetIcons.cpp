/*
 * Holds each preset-bar picture as SVG source in a raw string literal. No path sets a fill, and
 * every width and height equals its viewBox, so each drawing's size is its box.
 */
#include "editor/PresetIcons.h"

namespace trelm::icons
{

const char* const check = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1200" height="1200" viewBox="0 0 1200 1200">
<path d="M100 650 L230 520 L470 760 L970 180 L1100 300 L470 1010 Z"/>
</svg>)";

// The even-odd rule turns the inner circle into a hole, leaving a ring, and the second path is a
// band running from corner to corner across it.
const char* const cancel = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1200" height="1200" viewBox="0 0 1200 1200">
<path fill-rule="evenodd" d="M600 40 A560 560 0 1 0 600 1160 A560 560 0 1 0 600 40 Z M600 170 A430 430 0 1 1 600 1030 A430 430 0 1 1 600 170 Z"/>
<path d="M255 345 L345 255 L945 855 L855 945 Z"/>
</svg>)";

const char* const cross = R"(<svg xmlns="http://www.w3.org/2000/svg" width="121.31" height="122.876" viewBox="0 0 121.31 122.876">
<path d="M12 0 L60.655 49.2 L109.31 0 L121.31 12 L72.655 61.438 L121.31 110.876 L109.31 122.876 L60.655 73.676 L12 122.876 L0 110.876 L48.655 61.438 L0 12 Z"/>
</svg>)";

// The even-odd rule cuts the handle's opening and the body's three slots as holes, while the lid
// is a plain bar.
const char* const trash = R"(<svg xmlns="http://www.w3.org/2000/svg" width="416" height="512" viewBox="0 0 416 512">
<path fill-rule="evenodd" d="M144 0 H272 V56 H144 Z M172 22 H244 V56 H172 Z"/>
<path d="M0 60 H416 V108 H0 Z"/>
<path fill-rule="evenodd" d="M32 128 H384 L358 512 H58 Z M118 176 H152 V456 H118 Z M191 176 H225 V456 H191 Z M264 176 H298 V456 H264 Z"/>
</svg>)";

const char* const previous = R"(<svg xmlns="http://www.w3.org/2000/svg" width="150" height="330" viewBox="0 0 150 330">
<path d="M150 0 V330 L0 165 Z"/>
</svg>)";

const char* const next = R"(<svg xmlns="http://www.w3.org/2000/svg" width="150" height="330" viewBox="0 0 150 330">
<path d="M0 0 L150 165 L0 330 Z"/>
</svg>)";

const char* const folder = R"(<svg xmlns="http://www.w3.org/2000/svg" width="225.69" height="199" viewBox="0 0 225.69 199">
<path d="M0 18 Q0 0 18 0 H78 L100 26 H207.69 Q225.69 26 225.69 44 V181 Q225.69 199 207.69 199 H18 Q0 199 0 181 Z"/>
</svg>)";

// The even-odd rule cuts an upper and a lower window out of the body, and the second path fills a
// small bar back inside the upper window.
const char* const floppy = R"(<svg xmlns="http://www.w3.org/2000/svg" width="295.485" height="289.365" viewBox="0 0 295.485 289.365">
<path fill-rule="evenodd" d="M0 18 Q0 0 18 0 H240 L295.485 55.485 V271.365 Q295.485 289.365 277.485 289.365 H18 Q0 289.365 0 271.365 Z M70 18 H206 V88 H70 Z M44 158 H251.485 V262 H44 Z"/>
<path d="M160 28 H190 V78 H160 Z"/>
</svg>)";

}  // namespace trelm::icons
