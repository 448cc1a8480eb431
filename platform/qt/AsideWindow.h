#pragma once

class QWidget;

// Makes an ownerless dialog modal for itself alone: exec() waits for it, yet every other window
// of the program (the capture frame, the compact toolbar) keeps taking clicks. It stays above
// the always-on-top frame.
void MakeAsideWindow(QWidget &dialog);
