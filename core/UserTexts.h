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

// Why a file that keeps its name cannot take it: an entry that is not the user's own file lies
// at each name tried.
inline QString NameTaken() {
    return QStringLiteral("同じ名前のリンクや他のファイルがあります。");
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
inline QString SeriesSlowerThanInterval(qint64 grabMs) {
    return QStringLiteral("画面の取得に約%1ミリ秒かかるため、指定の間隔より遅れて保存しています。")
        .arg(grabMs);
}
inline QString SeriesNeverSettles() {
    return QStringLiteral(
        "画面が落ち着かないため、待たずに保存しています。無視する領域を設定してください。");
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
inline QString FrameTiled() {
    return QStringLiteral(
        "ウィンドウマネージャーが枠をタイル表示しているため、枠の内側に画面が写らず、"
        "取り込みを中止しました。画像は保存していません。"
        "Tessora のウィンドウをフローティングにしてください"
        "（i3 では設定ファイルに for_window [class=\"^Tessora$\"] floating enable"
        " を加えます）。");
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
        "ポータルが応答しないため、シングルキャプチャと連続キャプチャは画像を保存できません "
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
// " (detail)" after a sentence's subject, or nothing without a detail.
inline QString DetailInParentheses(const QString &detail) {
    return detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail);
}
inline QString PortalScreenshotFailed(const QString &detail) {
    const QString reason = DetailInParentheses(detail);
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
inline QString CaptureWaitingHint() {
    return QStringLiteral(
        "画面を取り込んでいます... (終わるまで、ほかのキャプチャは受け付けません)");
}
inline QString CaptureUnderWay() {
    return QStringLiteral(
        "前のキャプチャが画面の取り込みを待っているため、キャプチャしませんでした。");
}
inline QString PortalPictureNameTaken(const QString &path, const QString &owner) {
    const QString ownerText =
        owner.isEmpty() ? QString() : QStringLiteral(" (所有者: %1)").arg(owner);
    return QStringLiteral(
               "デスクトップポータルが画面の画像を書き込む %1%2 が、ほかのユーザーの"
               "もの、リンク、フォルダー、または別の名前を持つファイルであるため、画面を"
               "取り込みませんでした (そこに書き込むと、画面がほかのユーザーに読まれたり、"
               "リンク先のファイルが失われたりします)。%1 を削除してから、もう一度"
               "お試しください。画像は保存しませんでした。")
        .arg(path, ownerText);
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

// Continuous runs through the portal's screen cast (the reasons go to the error output, with
// the run going on through screenshots).
inline QString ScreenCastFailed(const QString &detail) {
    const QString reason = DetailInParentheses(detail);
    return QStringLiteral(
               "デスクトップポータルの画面の録画 (ScreenCast) を開始できませんでした%1。")
        .arg(reason);
}
inline QString ScreenCastNotOffered() {
    return QStringLiteral("ScreenCast を提供するポータルがありません");
}
inline QString ScreenCastNoAnswer() {
    return QStringLiteral("時間内に応答がありません");
}
inline QString ScreenCastNoMonitor() {
    return QStringLiteral("モニターが選ばれませんでした");
}
inline QString ScreenCastRefused() {
    return QStringLiteral("デスクトップポータルが画面の録画 (ScreenCast) を拒否しました "
                          "(許可されていないか、取り消されました)。");
}
inline QString ScreenCastFallback(const QString &reason) {
    return QStringLiteral("Tessora: %1 連続キャプチャはスクリーンショットで続けます "
                          "(間隔はスクリーンショット 1 回にかかる時間より短くなりません)。")
        .arg(reason);
}
inline QString ScreenCastStreamEnded() {
    return QStringLiteral("PipeWire: 画面のストリームが終了しました");
}
inline QString ScreenCastTokenNotSaved(const QString &reason) {
    return QStringLiteral("Tessora: 画面の録画の許可を設定ファイルに保存できませんでした: %1")
        .arg(reason);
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

// --- Command line (terminal) -------------------------------------------------------------------

inline QString CommandLineHelp() {
    return QStringLiteral(
        "使い方: tessora [オプション]\n"
        "\n"
        "オプションなしで起動すると、キャプチャ枠を表示します。\n"
        "次のオプションは、同じ画面で動いている自分の Tessora を操作し、結果を待ちます。\n"
        "\n"
        "  --capture                   シングルキャプチャを 1 "
        "枚保存し、保存したファイルのパスを表示します\n"
        "  --series start|stop|toggle  連続キャプチャを開始 / 停止 / 切り替えします\n"
        "  --clipboard on|off|toggle   クリップボード画像自動保存をオン / オフ / 切り替えします\n"
        "  --show                      枠を表示して前面に出します "
        "(最小化されていれば元に戻します)\n"
        "  --quit                      終了ボタンと同じく終了します (設定を保存してから戻ります)\n"
        "  --pdf フォルダ [--output ファイル]\n"
        "                              フォルダの画像を名前順に 1 つの PDF にまとめます "
        "(Tessora の起動は不要)\n"
        "  -h, --help                  この説明を表示します\n"
        "  --version                   バージョンを表示します\n"
        "\n"
        "終了ステータス:\n"
        "  0  成功\n"
        "  1  Tessora が操作を実行できませんでした (キャプチャの失敗など)\n"
        "  2  引数が正しくありません\n"
        "  3  Tessora が起動していません\n"
        "  4  Tessora と安全に通信できません\n");
}
inline QString CommandLineRefused(const QString &why) {
    return QStringLiteral("tessora: %1\n使い方は「tessora --help」で表示します。\n").arg(why);
}
// The refusals of the arguments and the client's messages (ProgramNotRunning, ControlNoReply, …)
// are in control/plain/CommandLineTexts.h, without the toolkit, for the front end that prints them.

// Answers of the running program to a command.
inline QString UnknownRequest() {
    return QStringLiteral("不明な操作です。");
}
inline QString CommandWhileMessageOpen() {
    return QStringLiteral("メッセージが表示されています。閉じてからやり直してください。");
}
// The command line could not be offered this run; reason says why.
inline QString CommandLineUnavailable(const QString &reason) {
    return QStringLiteral("コマンドライン (tessora --capture など) からの操作を受け付けられません。"
                          "\n\n") +
           reason;
}
inline QString NothingWrittenForFormat(int saveImgFormat) {
    return QStringLiteral("画像の形式の設定 (SaveImgFormat=%1) では何も保存されません。")
        .arg(saveImgFormat);
}
inline QString NothingCaptured() {
    return QStringLiteral("枠の中に保存する範囲がありません。");
}
inline QString ProgramEnding() {
    return QStringLiteral("Tessora は終了するところです。");
}

// --- One PDF of a folder of pictures -----------------------------------------------------------

inline QString ExportPdfMenuItem() {
    return QStringLiteral("PDFにまとめる…");
}
inline QString ExportPdfBrowsePrompt() {
    return QStringLiteral("PDF にまとめる画像のフォルダを指定してください。");
}
inline QString ExportPdfProgress(int done, int total) {
    return QStringLiteral("PDF を作成しています (%1 / %2 枚)…").arg(done).arg(total);
}
inline QString ExportPdfCancel() {
    return QStringLiteral("中止");
}
inline QString ExportPdfDone(const QString &fullPath, int pages) {
    return QStringLiteral("PDF を作成しました (%1 ページ):\n%2").arg(pages).arg(fullPath);
}
inline QString ExportPdfCancelled() {
    return QStringLiteral("PDF の作成を中止しました。ファイルは作成していません。");
}
inline QString NoPicturesInFolder(const QString &fullPath) {
    return QStringLiteral("%1 に画像 (PNG・BMP・JPEG) がありません。").arg(fullPath);
}
inline QString FolderUnreadable(const QString &fullPath, const QString &reason) {
    return QStringLiteral("フォルダ %1 を読み取れません: %2").arg(fullPath, reason);
}
// A picture that cannot be put into the PDF: its full native path, then why.
inline QString PictureFileUnreadable(const QString &fullPath, const QString &reason) {
    return QStringLiteral("画像 %1 を読み込めません: %2\nPDF は作成していません。")
        .arg(fullPath, reason);
}
inline QString FileMissing() {
    return QStringLiteral("ファイルがありません。");
}
inline QString NotAPictureFile() {
    return QStringLiteral("通常のファイルでないか、大きすぎます。");
}
inline QString OutputExists(const QString &fullPath) {
    return QStringLiteral("%1 は既にあります。上書きはしません。").arg(fullPath);
}
inline QString PdfTooLarge() {
    return QStringLiteral("PDF が大きすぎます (10 GB を超えました)。");
}
inline QString PdfCommandUsage() {
    return QStringLiteral("使い方: tessora --pdf フォルダ [--output ファイル]");
}

// --- Control from outside the frame: hotkeys, tray icon, notifications ----------------------

// What each hotkey does, as the hotkey dialog and its messages name it.
inline QString HotkeySingleCapture() {
    return QStringLiteral("シングルキャプチャ");
}
inline QString HotkeySeriesCapture() {
    return QStringLiteral("連続キャプチャの開始/停止");
}
inline QString HotkeyClipboardCapture() {
    return QStringLiteral("クリップボード画像自動保存の切り替え");
}
// Keys that could not be made hotkeys: one line per key, each from the two texts below.
inline QString HotkeysNotTaken(const QString &lines) {
    return QStringLiteral("次のホットキーは使えません。「ホットキーと通知の設定」で別のキーを"
                          "選んでください。\n\n") +
           lines;
}
inline QString HotkeyHeldByOther(const QString &key, const QString &action) {
    return QStringLiteral("%1 (%2): 他のプログラムが使っています。").arg(key, action);
}
// Keys held by another copy of this program, which this copy takes once that one ends.
inline QString HotkeysHeldByOtherCopy(const QString &lines) {
    return QStringLiteral("次のホットキーは、先に起動した Tessora が使っています。その Tessora を"
                          "終了すると、こちらで使えるようになります。\n\n") +
           lines;
}
inline QString HotkeyHeldByOtherCopy(const QString &key, const QString &action) {
    return QStringLiteral("%1 (%2): 先に起動した Tessora が使っています。").arg(key, action);
}
inline QString HotkeyNotOnKeyboard(const QString &key, const QString &action) {
    return QStringLiteral("%1 (%2): このキーボードにないキーです。").arg(key, action);
}
inline QString HotkeyWithoutModifier(const QString &key, const QString &action) {
    return QStringLiteral("%1 (%2): Ctrl・Alt・Super のいずれかと組み合わせていないキーです。")
        .arg(key, action);
}
inline QString HotkeySameAsOther(const QString &key, const QString &action, const QString &keptBy) {
    return QStringLiteral("%1 (%2): 「%3」と同じキーです。").arg(key, action, keptBy);
}
inline QString HotkeyNeedsModifier(const QString &key) {
    return QStringLiteral("%1 だけではホットキーにできません (他のプログラムでそのキーが使えなく"
                          "なります)。Ctrl・Alt・Super のいずれかと組み合わせてください。"
                          "ファンクションキー、Print、Pause は単独でも使えます。")
        .arg(key);
}
inline QString HotkeyUsedTwice(const QString &key) {
    return QStringLiteral("%1 が複数の操作に割り当てられています。別々のキーを選んでください。")
        .arg(key);
}
inline QString HotkeyDialogTitle() {
    return QStringLiteral("ホットキーと通知の設定");
}
inline QString HotkeyDialogHint() {
    return QStringLiteral("欄を選んでキーを押すと設定されます。どのプログラムを使っていても"
                          "働きます。空欄のときはホットキーなしです。");
}
inline QString HotkeyPlaceholder() {
    return QStringLiteral("キーを押してください");
}
inline QString HotkeyClear() {
    return QStringLiteral("クリア");
}
inline QString NotificationsOption() {
    return QStringLiteral("保存したときに通知を表示する");
}
inline QString DialogOk() {
    return QStringLiteral("OK");
}
inline QString DialogCancel() {
    return QStringLiteral("キャンセル");
}

// The tray icon's menu and hint.
inline QString TraySingleCapture() {
    return QStringLiteral("シングルキャプチャ");
}
inline QString TraySeriesStart() {
    return QStringLiteral("連続キャプチャ開始");
}
inline QString TraySeriesStop() {
    return QStringLiteral("連続キャプチャ停止");
}
inline QString TrayClipboardCapture() {
    return QStringLiteral("クリップボード画像自動保存");
}
inline QString TrayOpenSingleFolder() {
    return QStringLiteral("シングルキャプチャ保存先を開く");
}
inline QString TrayOpenSeriesFolder() {
    return QStringLiteral("連続キャプチャ画像保存先を開く");
}
inline QString TrayOpenClipboardFolder() {
    return QStringLiteral("クリップボード画像保存先を開く");
}
inline QString TraySettings() {
    return QStringLiteral("設定…");
}
inline QString TrayVersion() {
    return QStringLiteral("バージョン情報…");
}
inline QString TrayHotkeys() {
    return QStringLiteral("ホットキーと通知の設定…");
}
inline QString TrayMinimize() {
    return QStringLiteral("最小化");
}
inline QString TrayRestore() {
    return QStringLiteral("元のサイズに戻す");
}
inline QString TrayExit() {
    return QStringLiteral("終了");
}
inline QString TrayHintSeriesRunning() {
    return QStringLiteral("Tessora - 連続保存中");
}
inline QString TrayHintClipboardOn() {
    return QStringLiteral("Tessora - クリップボード画像自動保存中");
}

// Desktop notifications.
inline QString NotificationSaved() {
    return QStringLiteral("画像を保存しました。");
}
inline QString NotificationOpenFolder() {
    return QStringLiteral("フォルダを開く");
}

// --- Slide saving ---------------------------------------------------------------------------

inline QString IgnoreRegionsMenuItem() {
    return QStringLiteral("無視する領域を設定…");
}
inline QString EndIgnoreRegionsMenuItem() {
    return QStringLiteral("無視する領域の設定を終了");
}
inline QString ClearIgnoreRegionsMenuItem() {
    return QStringLiteral("無視する領域をすべて消去");
}
inline QString SlideOptionsMenuItem() {
    return QStringLiteral("スライド保存のオプション…");
}
inline QString IgnoreRegionEditingHint() {
    return QStringLiteral("ドラッグで無視する領域を追加、右クリックで削除。"
                          "Enter または Esc で終了します。連続保存では、この領域の変化を"
                          "類似度の判定に含めません。");
}
inline QString CancelButton() {
    return QStringLiteral("キャンセル");
}
inline QString SlideOptionsTitle() {
    return QStringLiteral("スライド保存のオプション");
}
inline QString SettleOption() {
    return QStringLiteral("画面が落ち着いてから保存する（類似画像を保存しない設定のとき）");
}
inline QString SettleTicksLabel() {
    return QStringLiteral("変化が止まってから待つ回数 [回]");
}
inline QString RunRecordOption() {
    return QStringLiteral("連続保存の記録 (tessora-run.csv) を画像と同じフォルダに書く");
}
inline QString GridPointToleranceLabel() {
    return QStringLiteral("変化とみなさない色の差 [階調]（無視する領域か落ち着き待ちを使うとき）");
}

} // namespace UserTexts
