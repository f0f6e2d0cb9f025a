#pragma once

namespace trelm::icons
{

// The preset bar's pictures: single-colour drawings in black (the SVG default fill), so that
// createIcon can give them any colour. Each drawing's size is its drawing box.

/** A check mark, 1200 x 1200. */
extern const char* const check;

/** A circle crossed by a diagonal bar, 1200 x 1200. */
extern const char* const cancel;

/** An X, 121.31 x 122.876. */
extern const char* const cross;

/** A trash can with a lid and three slots, 416 x 512. */
extern const char* const trash;

/** A solid triangle pointing left, 150 x 330. */
extern const char* const previous;

/** A solid triangle pointing right, 150 x 330. */
extern const char* const next;

/** A folder, 225.69 x 199. */
extern const char* const folder;

/** A floppy disk, 295.485 x 289.365. */
extern const char* const floppy;

}  // namespace trelm::icons
