/*
 * Holds the command line's messages as compile-time patterns, with an inline function for each
 * pattern that has placeholders. Those functions pass their arguments to FillText in the order of
 * the numbers in the pattern, so a pattern and its function must change together. Patterns without
 * a placeholder have no function and are printed as they stand. No text ends in a line end;
 * whoever prints it adds one.
 */
#pragma once

#include "control/plain/FillText.h"

#include <string>
#include <string_view>

// The texts of the command line that the quick front end prints without the toolkit, in UTF-8.
// The program's side includes them from here too, so that the front end and the program print the
// same bytes; core/UserTexts.h holds the program's other texts.
namespace CommandLineTexts {

constexpr std::string_view kUnknownArgument = "不明な引数です: %1";
constexpr std::string_view kOptionTakesNoValue = "%1 には値を付けられません。";
constexpr std::string_view kOptionNeedsValue = "%1 には値が必要です。";
// %1 is the option and %2 the list of accepted words, already joined into one text by the caller.
constexpr std::string_view kOptionNeedsChoice = "%1 には %2 のいずれかを指定してください。";
constexpr std::string_view kOneCommandAtATime = "一度に指定できる操作は一つだけです。";
constexpr std::string_view kProgramNotRunning =
    "tessora: 画面 %1 で動いている Tessora がありません。";
// A text of its own, without a placeholder, because with no display set there is no name to put
// into kProgramNotRunning.
constexpr std::string_view kProgramNotRunningNoDisplay =
    "tessora: DISPLAY が設定されていないため、操作する Tessora の画面が分かりません "
    "(Tessora と同じ画面で実行してください)。";
constexpr std::string_view kCommandFailed = "tessora: 実行できませんでした: %1";
constexpr std::string_view kControlNoReply = "tessora: Tessora から応答がありません。";
constexpr std::string_view kControlPeerNotOwnUser =
    "tessora: 接続先が自分のユーザーの Tessora ではないため、中止しました。";
constexpr std::string_view kControlUnreachable = "tessora: Tessora に接続できません: %1";
constexpr std::string_view kControlFolderNotPrivate =
    "tessora: %1 が自分専用のフォルダではない (所有者か権限が違う) ため、"
    "操作の受け付けに使えません。";
constexpr std::string_view kControlFolderUnusable = "tessora: %1 を操作の受け付けに使えません: %2";
constexpr std::string_view kCommandLineNotOnWindows =
    "tessora: Windows 版ではまだコマンドラインから操作できません。";
constexpr std::string_view kControlPathTooLong = "tessora: %1 はソケットの名前として長すぎます。";
constexpr std::string_view kProgramLibraryMissing =
    "tessora: プログラム本体 (%1) を読み込めません。tessora と同じフォルダか、インストール先の"
    "ライブラリのフォルダにあるか確かめてください。";

// The argument is shown exactly as given: "--foo" yields the pattern with "--foo" in place of %1,
// and a "%1" inside the argument itself is not filled again.
inline std::string UnknownArgument(std::string_view argument) {
    return FillText(kUnknownArgument, {argument});
}
inline std::string OptionTakesNoValue(std::string_view option) {
    return FillText(kOptionTakesNoValue, {option});
}
inline std::string OptionNeedsValue(std::string_view option) {
    return FillText(kOptionNeedsValue, {option});
}
inline std::string OptionNeedsChoice(std::string_view option, std::string_view choices) {
    return FillText(kOptionNeedsChoice, {option, choices});
}
inline std::string ProgramNotRunning(std::string_view display) {
    return FillText(kProgramNotRunning, {display});
}
inline std::string CommandFailed(std::string_view reason) {
    return FillText(kCommandFailed, {reason});
}
inline std::string ControlUnreachable(std::string_view reason) {
    return FillText(kControlUnreachable, {reason});
}
inline std::string ControlFolderNotPrivate(std::string_view folder) {
    return FillText(kControlFolderNotPrivate, {folder});
}
// The path need not be a folder: the server also passes the lock file or the socket here, with the
// system's error text as the reason.
inline std::string ControlFolderUnusable(std::string_view path, std::string_view reason) {
    return FillText(kControlFolderUnusable, {path, reason});
}
inline std::string ControlPathTooLong(std::string_view path) {
    return FillText(kControlPathTooLong, {path});
}
inline std::string ProgramLibraryMissing(std::string_view library) {
    return FillText(kProgramLibraryMissing, {library});
}

} // namespace CommandLineTexts
