#pragma once

#include <QSize>
#include <QString>

// Every text the program shows in a message box, a hint or on its error output, in one place so
// that the wording stays one voice and a change of it is made once. The captions of the windows
// themselves live in their .ui files. A text that names a failure carries the file or the source
// it concerns and, where the system gives one, the system's own reason after it (in the system's
// language, as the other programs of the session show it).
// Functions rather than constants: a QString constant in a header would be built in every file
// that includes it, in no set order against that file's own constants.
namespace UserTexts {

// --- Saving pictures -----------------------------------------------------------------------

inline QString SaveFailed() {
    return QStringLiteral("保存失敗。保存可能なフォルダを指定してください。");
}
inline QString NoSaveFolder() {
    return QStringLiteral("保存先フォルダを指定してください。");
}

// A picture that could not be written: its full native path, then why.
inline QString CannotWriteFile(const QString &fullPath, const QString &reason) {
    return QStringLiteral("%1 に書き込めません: %2").arg(fullPath, reason);
}
// The settings file's own message names the file only.
inline QString CannotWriteSettings(const QString &fullPath) {
    return QStringLiteral("%1 に書き込めません").arg(fullPath);
}

// Reasons the writers give for a picture they cannot encode.
inline QString PictureHasNoPixels() {
    return QStringLiteral("画像に画素がありません。");
}
inline QString TooLargeForBmp() {
    return QStringLiteral("画像が大きすぎて BMP ファイルにできません。");
}
inline QString JpegEncoderFailed(const QString &libraryReason) {
    return QStringLiteral("JPEG に変換できません (%1)。").arg(libraryReason);
}
inline QString CompressorNotStarted() {
    return QStringLiteral("圧縮を始められません。");
}
inline QString CompressionFailed(int zlibCode) {
    return QStringLiteral("圧縮に失敗しました (zlib のエラー %1)。").arg(zlibCode);
}
inline QString NotEnoughMemory() {
    return QStringLiteral("メモリが足りません。");
}

// --- Continuous capture and the frame's hints ----------------------------------------------

inline QString SeriesIdleHint() {
    return QStringLiteral("連続キャプチャ");
}
inline QString SeriesRunningHint(int remainingMinutes) {
    return QStringLiteral("連続保存中。\n残り時間 ") + QString::number(remainingMinutes) +
           QStringLiteral("分 ");
}
inline QString SeriesFinished() {
    return QStringLiteral("連続保存を終了しました。");
}
inline QString MaximizeHint() {
    return QStringLiteral("最大化");
}
inline QString RestoreHint() {
    return QStringLiteral("最大化解除");
}

// --- Settings window -------------------------------------------------------------------------

inline QString BrowsePrompt() {
    return QStringLiteral("フォルダを指定して下さい。");
}
inline QString FolderTooLong(int maxLength) {
    return QStringLiteral("保存先フォルダのパスが長すぎます（%1 文字まで）。"
                          "短いパスのフォルダを指定してください。")
        .arg(maxLength);
}

// --- Reading the screen ------------------------------------------------------------------------

inline QString StripStaysOnScreen() {
    return QStringLiteral(
        "ツールバーが画面から消えないため、取り込みを中止しました。画像は保存していません。");
}
inline QString CompositorStartedLater() {
    return QStringLiteral("Tessora の起動後に画面の合成（コンポジット）が始まったため、"
                          "枠の内側が暗く写るおそれがあり、取り込みを中止しました。"
                          "画像は保存していません。Tessora を起動し直してください。");
}
inline QString ScreenNoServer() {
    return QStringLiteral(
        "X サーバーに接続できないため、画面を読み取れません。画像は保存しませんでした。");
}
inline QString ScreenUnderXWayland() {
    return QStringLiteral("Wayland のセッションでは画面を読み取れません。XWayland は他の"
                          "アプリケーションの画面を X11 のプログラムに見せないため、読み取ると"
                          "真っ黒な画像になります。画像は保存しませんでした。");
}
inline QString ScreenDepthUnsupported(int depth) {
    return QStringLiteral(
               "この画面の画素形式 (色深度 %1 ビット) は読み取れません。画像は保存しませんでした。")
        .arg(depth);
}
inline QString ScreenReadFailed() {
    return QStringLiteral("画面の読み取りに失敗しました。画像は保存しませんでした。");
}
inline QString WaylandSessionNotice() {
    return QStringLiteral(
        "Wayland のセッションで起動しました。\n\n"
        "Wayland では、X11 のプログラム (XWayland 上で動くこのプログラム) は他のウィンドウや"
        "デスクトップの画面を直接読み取れないため、画面はデスクトップポータル "
        "(xdg-desktop-portal) のスクリーンショット機能で取り込みます。このセッションでは"
        "ポータルが応答しないため、単体キャプチャと連続キャプチャは画像を保存できません "
        "(押すとその旨を表示し、真っ黒な画像は保存しません)。\n\n"
        "xdg-desktop-portal とデスクトップに合うバックエンド (GNOME は "
        "xdg-desktop-portal-gnome、KDE Plasma は xdg-desktop-portal-kde、sway などは "
        "xdg-desktop-portal-wlr) を入れるか、X11 のセッション (ログイン画面で「Xorg」などを"
        "選択) で起動してください。");
}
inline QString ScreenUnderWaylandWithoutPortal() {
    return QStringLiteral("Wayland のセッションでは、画面の取り込みにデスクトップポータル "
                          "(xdg-desktop-portal) のスクリーンショット機能が必要ですが、応答が"
                          "ありません。XWayland から直接読み取ると真っ黒な画像になるため、"
                          "画像は保存しませんでした。");
}
inline QString PortalScreenshotRefused() {
    return QStringLiteral("デスクトップポータルが画面の取り込みを拒否しました (許可されて"
                          "いないか、取り消されました)。画像は保存しませんでした。");
}
inline QString PortalScreenshotNoAnswer() {
    return QStringLiteral("デスクトップポータルから時間内に画面の画像が届きませんでした。"
                          "画像は保存しませんでした。");
}
inline QString PortalScreenshotFailed(const QString &detail) {
    const QString reason = detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail);
    return QStringLiteral("デスクトップポータルが画面の取り込みに失敗しました%1。"
                          "画像は保存しませんでした。")
        .arg(reason);
}
inline QString PortalPictureUnreadable(const QString &path) {
    return QStringLiteral("デスクトップポータルが渡した画像 %1 を読み取れません (自分の"
                          "ファイルでない、リンクである、または画像でない)。"
                          "画像は保存しませんでした。")
        .arg(path);
}
inline QString PortalLayoutMismatch(QSize picture, QSize root) {
    return QStringLiteral("デスクトップポータルの画像 (%1 × %2) と X11 の画面 (%3 × %4) の"
                          "範囲が合わないため、枠の位置を画像の上で特定できません。"
                          "画像は保存しませんでした。")
        .arg(picture.width())
        .arg(picture.height())
        .arg(root.width())
        .arg(root.height());
}

// --- Start without a screen (error output) -----------------------------------------------------

inline QString NoDisplaySet() {
    return QStringLiteral("Tessora: 画面に接続できません。DISPLAY が設定されていません "
                          "(X サーバーの画面で起動してください)。");
}
inline QString DisplayUnreachable(const QString &display) {
    return QStringLiteral("Tessora: 画面 %1 の X サーバーに接続できません。").arg(display);
}

// --- Clipboard pictures ----------------------------------------------------------------------

// A picture its owner did not send: the format asked for, then why.
inline QString ClipboardUnreceived(const QString &format, const QString &reason) {
    return QStringLiteral("クリップボードの画像を受け取れません (%1): %2").arg(format, reason);
}
inline QString ClipboardTimedOut(long long seconds) {
    return QStringLiteral("%1 秒待っても送られてきませんでした。").arg(seconds);
}
inline QString ClipboardTooLarge(long long megabytes) {
    return QStringLiteral("データが大きすぎます (%1 MB を超えました)。").arg(megabytes);
}
// A picture received that cannot be decoded: its type, then why.
inline QString ClipboardUnreadable(const QString &mimeType, const QString &reason) {
    return QStringLiteral("クリップボードの画像を読み込めません (%1): %2").arg(mimeType, reason);
}
inline QString PictureCutShort() {
    return QStringLiteral("画像のデータが途中で終わっています。");
}
inline QString PictureTooLarge(int width, int height) {
    return QStringLiteral("画像が大きすぎます (%1 × %2 ピクセル)。").arg(width).arg(height);
}
inline QString PictureFormatUnsupported() {
    return QStringLiteral("画像のデータを読み取れません (対応していない形式です)。");
}
inline QString PictureDataInvalid() {
    return QStringLiteral("画像のデータを読み取れません (データが壊れています)。");
}

} // namespace UserTexts
