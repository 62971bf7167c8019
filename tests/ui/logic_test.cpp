// The rules of the windows, as tables over states, without any window:
// menu enabling, the toolbar, the pane layouts and status texts, the text
// formatters, the Shift-JIS limit of user names, shortening and the member
// list's check marks.
#include "core/globaldata.h"
#include "core/memberinfo.h"
#include "tests/support/sandbox.h"
#include "ui/controls/shortentext.h"
#include "ui/controls/textformatter.h"
#include "ui/mainwindow/menuvalidation.h"
#include "ui/mainwindow/panelayout.h"
#include "ui/mainwindow/toolbarstate.h"
#include "ui/controls/memberpicker.h"
#include "ui/models/memberlistmodel.h"
#include "ui/settings/shiftjis.h"
#include "ui/settings/usernamechangewindow.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QSignalSpy>
#include <memory>

namespace {
// Baseline for the menu tables: start-up done, on the machine's own network, server role unless
// told otherwise. The other fields keep the defaults of TQUiState, so a changed default there
// shifts the meaning of every state derived from this one.
TQUiState running(TQSoftType softType = TQSoftType::Server)
{
    TQUiState s;
    s.initialized = true;
    s.softType = softType;
    s.connectionMode = TQConnectionMode::OwnNetwork;
    return s;
}

// Takes the state by value and hands back the changed copy, so the caller's state stays as it was
// and calls can be nested, as in withPane(running(softType)).
TQUiState withPane(TQUiState s)
{
    s.focusedPane = true;
    return s;
}
} // namespace

TEST(MenuValidation, WhileConnectingOnlyQuitRemoveAndNetworkInformationStay)
{
    // Both roles are walked because RejectDeviceAndQuitSoftware depends on the role even while
    // connecting: enabled for the server, disabled for the client.
    for (TQSoftType softType : {TQSoftType::Server, TQSoftType::Client}) {
        TQUiState s = withPane(running(softType));
        // Turns on what would normally enable the item, navigation, editing and paste actions.
        // Without these flags a disabled result could come from a missing item or an empty
        // clipboard and would prove nothing about connecting.
        s.itemActedOn = s.canNext = s.canBack = s.hasParent = s.textEditing = s.pasteboardHasFiles = true;
        s.pasteAliasMatches = true;
        s.paneCount = 3;
        s.connecting = true;
        // Walks the enum by number, which relies on its values running from 0 to Count - 1 without
        // gaps. A newly added action is therefore checked here at once and expected to be
        // disabled, unless it belongs to the tool controller or gets its own exception below.
        for (int i = 0; i < TQMenuValidation::Count; ++i) {
            const auto a = TQAction(i);
            const auto c = TQMenuValidation::controllerOf(a);
            if (c == TQMenuController::Tool)
                continue; // the tool controller reads the global state itself
            bool expected = false;
            if (a == TQAction::QuitSoftware || a == TQAction::AboutNetwork)
                expected = true;
            // The expected value is worked out here separately from the code under test, so an
            // action that should stay available during connecting has to be added both there and
            // here.
            if (a == TQAction::RejectDeviceAndQuitSoftware)
                expected = softType == TQSoftType::Server;
            EXPECT_EQ(TQMenuValidation::validate(a, s), expected)
                << qPrintable(TQMenuValidation::selector(a)) << " role " << tqValue(softType);
        }
    }
}

TEST(MenuValidation, Table)
{
    using A = TQAction;
    const TQUiState none = running();
    const TQUiState pane = withPane(running());
    // The states build on each other by copying, so the order of these lines matters: iconItem and
    // busy need item after its itemActedOn is set, and twoOffline needs two after its paneCount is
    // 2. A row can then be explained by the one or two fields in which its state differs from pane
    // or none.
    TQUiState item = pane;
    item.itemActedOn = true;
    TQUiState iconItem = item;
    iconItem.listMode = false;
    TQUiState disabled = pane;
    disabled.paneDisabled = true;
    // Built on none, not on pane, so the Cut, Copy, Paste and SelectAll rows show that text
    // editing enables them without a focused pane.
    TQUiState editing = none;
    editing.textEditing = true;
    TQUiState clipboard = pane;
    clipboard.pasteboardHasFiles = true;
    // Kept apart from clipboard because the two paste actions look at different flags: files on
    // the clipboard enable Paste, yet PasteAlias stays disabled until pasteAliasMatches is set.
    TQUiState alias = pane;
    alias.pasteAliasMatches = true;
    TQUiState client = withPane(running(TQSoftType::Client));
    TQUiState offline = pane;
    offline.connectionMode = TQConnectionMode::Offline;
    TQUiState starting = pane;
    starting.initialized = false;
    TQUiState two = pane;
    two.paneCount = 2;
    TQUiState back = pane;
    back.canBack = true;
    // A new folder, alias, rename, delete or information question of the
    // pane still waits for its answer.
    TQUiState busy = item;
    // Starts from item and also sets pasteAliasMatches, so the actions refused in the busy rows
    // would be enabled if no command were running. The Rename row for item proves this for
    // renaming: same state, only fileCommandRunning differs in what counts for it.
    busy.fileCommandRunning = true;
    busy.pasteAliasMatches = true;
    TQUiState ejecting = pane;
    ejecting.ejecting = true;
    // Some pane lists folders, none has the focus (the toolbar was clicked).
    TQUiState listing = none;
    // refreshablePane is independent of focusedPane. RefreshAllTab follows the first, so it is
    // enabled for listing and disabled for pane, while RefreshSelectedTab stays disabled for
    // listing because nothing has the focus.
    listing.refreshablePane = true;
    TQUiState twoOffline = two;
    twoOffline.connectionMode = TQConnectionMode::Offline;

    // One row is one question to validate(): action, state, expected answer, and the reason
    // printed when the answer differs. Rows for the same action usually come in pairs that differ
    // in the deciding field, so a new rule is best added as an enabled row and a disabled one.
    const struct
    {
        A action;
        TQUiState state;
        bool enabled;
        const char *why;
    } rows[] = {
        {A::AboutVelmora, pane, true, "running"},
        {A::AboutVelmora, starting, false, "before start-up finished"},
        {A::QuitSoftware, starting, false, "before start-up finished"},
        {A::RejectDeviceAndQuitSoftware, client, false, "client role has no device"},
        {A::RejectDeviceAndQuitSoftware, pane, true, "server role"},
        {A::RejectDeviceAndQuitSoftware, ejecting, false, "the device's answer is awaited"},
        {A::QuitSoftware, ejecting, true, "quitting needs no answer"},
        {A::CreateNewFolder, busy, false, "a file command waits for its answer"},
        {A::CreateNewAlias, busy, false, "a file command waits for its answer"},
        {A::Rename, busy, false, "a file command waits for its answer"},
        {A::MoveToTrush, busy, false, "a file command waits for its answer"},
        {A::GetInfo, busy, false, "a file command waits for its answer"},
        {A::PasteAlias, busy, false, "a file command waits for its answer"},
        {A::Open, busy, true, "opening waits for nothing"},
        {A::Copy, busy, true, "copying waits for nothing"},
        {A::AboutNetwork, starting, true, "always"},
        {A::CreateNewFolder, none, false, "no focused pane"},
        {A::CreateNewFolder, pane, true, "focused pane"},
        {A::CreateNewFolder, disabled, false, "disabled pane"},
        {A::CreateNewAlias, pane, false, "no item"},
        {A::CreateNewAlias, item, true, "item"},
        {A::CreateNewBox, none, true, "server role"},
        {A::CreateNewBox, client, false, "client role"},
        {A::Open, item, true, "item"},
        {A::MoveToTrush, pane, false, "no item"},
        {A::GetInfo, item, true, "item"},
        {A::Rename, item, true, "list mode"},
        {A::Rename, iconItem, false, "icon mode"},
        {A::Cut, item, true, "item"},
        {A::Cut, pane, false, "nothing to cut"},
        {A::Cut, editing, true, "text being edited"},
        {A::Copy, item, true, "item"},
        {A::Copy, editing, true, "text"},
        {A::Copy, pane, false, "nothing to copy"},
        {A::Paste, pane, false, "empty clipboard"},
        {A::Paste, clipboard, true, "files on the clipboard"},
        {A::Paste, editing, true, "text"},
        {A::PasteAlias, clipboard, false, "record of another box"},
        {A::PasteAlias, alias, true, "record of this box"},
        {A::SelectAll, disabled, false, "disabled pane"},
        {A::SelectAll, editing, true, "text"},
        {A::SwitchSelection, pane, true, "pane"},
        {A::MoveToPrev, pane, false, "nothing behind"},
        {A::MoveToPrev, back, true, "canBack"},
        {A::MoveToNext, back, false, "nothing ahead"},
        {A::ChangeViewToList, pane, true, "pane"},
        {A::ChangeViewToList, none, false, "no pane"},
        {A::ChangeTabCount1, client, false, "client role"},
        {A::ChangeTabCount2, pane, false, "one pane"},
        {A::ChangeTabCount2, two, true, "two panes"},
        {A::ChangeTabCount3, two, false, "two panes"},
        {A::ChangeTabOrder, pane, true, "server role"},
        {A::SwitchTabCount, pane, false, "one pane"},
        {A::SwitchTabCount, two, true, "two panes on a network"},
        {A::SwitchTabCount, twoOffline, false, "offline"},
        {A::RefreshAllTab, listing, true, "a pane lists folders, none focused"},
        {A::RefreshAllTab, pane, false, "the focused pane lists nothing (the placeholder)"},
        {A::RefreshAllTab, none, false, "no pane lists folders"},
        {A::RefreshSelectedTab, listing, false, "no focused pane"},
        {A::AccountSetting, none, true, "not connecting"},
        {A::MemberList, offline, false, "offline"},
        {A::MemberList, pane, true, "on a network"},
        {A::ChannelSetting, client, false, "client role"},
        {A::ChannelSetting, none, true, "server role"},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run lists each wrong
    // row with its selector and reason.
    for (const auto &r : rows)
        EXPECT_EQ(TQMenuValidation::validate(r.action, r.state), r.enabled)
            << qPrintable(TQMenuValidation::selector(r.action)) << ": " << r.why;
}

// The connection status button's images; the toolbar's other buttons
// are the menus' actions (the table above).
TEST(ToolBarState, Table)
{
    // Connecting comes first: no image change and empty names. EasyConnection then chooses by
    // device mode, child for Client and parent for AccessPoint. The two mynet rows share the
    // AccessPoint mode, so there the choice between parent and child comes from the connection
    // mode alone.
    const struct
    {
        bool connecting;
        TQConnectionMode mode;
        int softMode;
        bool images;
        const char *normal;
        const char *hover;
    } rows[] = {
        {true, TQConnectionMode::OwnNetwork, TQDeviceMode::AccessPoint, false, "", ""},
        {false, TQConnectionMode::Offline, TQDeviceMode::AccessPoint, true, "offline_normal", "offline_mouse_over"},
        {false, TQConnectionMode::EasyConnection, TQDeviceMode::Client, true, "easy_child_normal", "easy_child_on"},
        {false, TQConnectionMode::EasyConnection, TQDeviceMode::AccessPoint, true, "easy_parent_normal", "easy_parent_on"},
        {false, TQConnectionMode::OwnNetwork, TQDeviceMode::AccessPoint, true, "mynet_parent_normal", "mynet_parent_on"},
        {false, TQConnectionMode::OtherNetwork, TQDeviceMode::AccessPoint, true, "mynet_child_normal", "mynet_child_on"},
    };
    for (const auto &r : rows) {
        const auto s = TQToolBarState::compute(r.connecting, r.mode, r.softMode);
        const auto where = QStringLiteral("mode %1 device mode %2 connecting %3").arg(tqValue(r.mode)).arg(r.softMode).arg(r.connecting);
        EXPECT_EQ(s.changeImages, r.images) << qPrintable(where);
        // For the connecting row the expected name is an empty C string. Qt compares a null and an
        // empty QString as equal to it, so either form of "no image" passes.
        EXPECT_EQ(s.normalImage, QLatin1String(r.normal)) << qPrintable(where);
        EXPECT_EQ(s.hoverImage, QLatin1String(r.hover)) << qPrintable(where);
    }
}

TEST(PaneLayout, LayoutsFallBackAndPlaceTheFocusedPane)
{
    // Inputs are the wanted layout, the number of panes and the zero-based focused pane; outputs
    // are how many are shown, the first one shown and whether more lie on either side. The rows
    // fit first = min(f, n - count): for 3/5/4 that is min(4, 2) = 2, so panes 2 to 4 fill the
    // window and nothing lies ahead. For 3/5/1 it is 1, and pane 4 still lies ahead. With no panes
    // the count is still 1 and the first is 0.
    const struct
    {
        int layout, n, f;
        int count, first;
        bool prev, next;
    } rows[] = {
        {2, 5, 4, 2, 3, true, false}, // panes 4 and 5 shown
        {3, 2, 0, 2, 0, false, false}, // three with two panes: two
        {2, 1, 0, 1, 0, false, false},
        {1, 3, 1, 1, 1, true, true},
        {3, 5, 1, 3, 1, true, true},
        {3, 5, 4, 3, 2, true, false},
        {1, 0, 0, 1, 0, false, false},
    };
    for (const auto &r : rows) {
        const auto l = TQPaneLayout::apply(r.layout, r.n, r.f);
        EXPECT_EQ(l.count, r.count) << r.layout << "/" << r.n << "/" << r.f;
        EXPECT_EQ(l.first, r.first) << r.layout << "/" << r.n << "/" << r.f;
        EXPECT_EQ(l.canPrev, r.prev) << r.layout << "/" << r.n << "/" << r.f;
        EXPECT_EQ(l.canNext, r.next) << r.layout << "/" << r.n << "/" << r.f;
    }
}

TEST(PaneLayout, LayoutButtonCyclesAndGeometry)
{
    // Arguments are the current layout and the number of panes. The layout grows by one and wraps
    // to 1 after the smaller of 3 and the pane count, so with two panes 2 goes back to 1, and a
    // single pane stays at 1.
    EXPECT_EQ(TQPaneLayout::switchTabCount(1, 3), 2);
    EXPECT_EQ(TQPaneLayout::switchTabCount(2, 3), 3);
    EXPECT_EQ(TQPaneLayout::switchTabCount(3, 3), 1);
    EXPECT_EQ(TQPaneLayout::switchTabCount(1, 2), 2);
    EXPECT_EQ(TQPaneLayout::switchTabCount(2, 2), 1);
    EXPECT_EQ(TQPaneLayout::switchTabCount(1, 1), 1);
    // Margins are 20 on each side and gaps are 10. Three panes in 1000 leave 1000 - 40 - 20 = 940,
    // and 940 / 3 gives 313 after rounding down. The next panes start 323 further on, at 343 and
    // 666. The height is 600 - 40 = 560.
    const auto three = TQPaneLayout::geometry(3, 1000, 600);
    // ASSERT ends the test here if the list is too short, since the lines below index into it.
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three[0], QRect(20, 20, 313, 560));
    EXPECT_EQ(three[1].x(), 343);
    EXPECT_EQ(three[2].x(), 666);
    // The odd width shows the rounding: (1001 - 40 - 10) / 2 = 475.5 becomes 475, and the second
    // pane starts at 20 + 475 + 10 = 505. The spare pixel is left at the right edge.
    const auto two = TQPaneLayout::geometry(2, 1001, 600);
    EXPECT_EQ(two[1], QRect(505, 20, 475, 560));
    // A step forward moves by one pane, not by the two that are shown: 0 gives 1 and 2 gives 3.
    EXPECT_EQ(TQPaneLayout::naviToNext(0, 2, 5), 1);
    EXPECT_EQ(TQPaneLayout::naviToNext(2, 2, 5), 3);
    EXPECT_EQ(TQPaneLayout::naviToLast(3, 2), 0);
}

TEST(PaneLayout, StatusTexts)
{
    // Units are powers of 1024 with two decimals: 524288000 / 1048576 = 500 MiB, and 1022976 is
    // just below one MiB, so it stays 999 KiB. The result begins with the separator "、" because
    // statusText puts it straight after the item count.
    EXPECT_EQ(TQPaneLayout::formatNumber(524288000), QStringLiteral("、500.00 MiB 空き"));
    EXPECT_EQ(TQPaneLayout::formatNumber(1022976), QStringLiteral("、999.00 KiB 空き"));
    // The ull suffix makes the shift 64 bits wide; 5 shifted by 30 does not fit in a 32-bit int.
    EXPECT_EQ(TQPaneLayout::formatNumber(5ull << 30), QStringLiteral("、5.00 GiB 空き"));
    const QString free = TQPaneLayout::formatNumber(524288000);
    // The arguments are the item count, the selected count and the free-space text. A selection of
    // 0 takes the short wording, anything selected the "of" wording.
    EXPECT_EQ(TQPaneLayout::statusText(3, 0, free), QStringLiteral("3 項目、500.00 MiB 空き"));
    EXPECT_EQ(TQPaneLayout::statusText(3, 1, free), QStringLiteral("3 項目中の 1 項目を選択、500.00 MiB 空き"));
}

TEST(TextFormatter, PartialEdits)
{
    TQBoxNameFormatter box;
    TQSsidFormatter ssid;
    TQPasswordFormatter password;
    TQVelmoraMessageFormatter message;
    TQTextFormatter base;
    const QString invalid = QStringLiteral("使用できない文字が含まれています。");
    // Each row is one edit as typed and what the field should get back. The box name refuses the
    // yen sign U+00A5 but accepts a backslash, although some Japanese fonts draw the two alike.
    // The length rows sit on both sides of a limit, such as 201 and 202 for the box name.
    const struct
    {
        const TQTextFormatter *formatter;
        QString text;
        bool valid;
        QString replacement;
        QString error;
    } rows[] = {
        {&box, QStringLiteral("ab"), true, QStringLiteral("ab"), {}},
        {&box, QStringLiteral("a/b"), false, QStringLiteral("ab"), invalid},
        {&box, QStringLiteral("a\u00A5b"), false, QStringLiteral("ab"), invalid},
        {&box, QStringLiteral("a\\b"), true, QStringLiteral("a\\b"), {}},
        {&box, QString(201, u'x'), true, QString(201, u'x'), {}},
        {&box, QString(202, u'x'), false, QString(201, u'x'), QStringLiteral("201文字以内で入力してください。")},
        {&ssid, QString(30, u'a'), false, QString(26, u'a'), QStringLiteral("26文字以内で入力してください。")},
        {&ssid, QStringLiteral("my_net-1"), true, QStringLiteral("my_net-1"), {}},
        // Step 1 removed "!": the full-width letter waits for the next edit.
        {&ssid, QStringLiteral("a!ｂb"), false, QStringLiteral("aｂb"), invalid},
        {&ssid, QStringLiteral("aｂb"), false, QStringLiteral("ab"), invalid},
        {&ssid, QStringLiteral("a b"), false, QStringLiteral("ab"), invalid},
        {&password, QStringLiteral("pass_1"), false, QStringLiteral("pass1"), invalid},
        {&password, QStringLiteral("パスabc"), false, QStringLiteral("abc"), invalid},
        {&password, QStringLiteral("abc-DEF"), true, QStringLiteral("abc-DEF"), {}},
        {&message, QString(2000, u'm'), true, QString(2000, u'm'), {}},
        {&message, QString(2001, u'm'), false, QString(2000, u'm'), QStringLiteral("2000文字以内で入力してください。")},
        {&base, QString(11, u'z'), false, QString(10, u'z'), QStringLiteral("10文字以内で入力してください。")},
        // Too long after cleaning: the length message wins and the cut text is the cleaned one.
        {&ssid, QString(27, u'a') + u'!', false, QString(26, u'a'), QStringLiteral("26文字以内で入力してください。")},
    };
    for (const auto &r : rows) {
        const auto edit = r.formatter->isPartialStringValid(r.text);
        EXPECT_EQ(edit.valid, r.valid) << qPrintable(r.text.left(40));
        // Replacement and error are compared for refused edits only; in the valid rows those two
        // columns are not checked.
        if (!r.valid) {
            EXPECT_EQ(edit.replacement, r.replacement) << qPrintable(r.text.left(40));
            EXPECT_EQ(edit.error, r.error) << qPrintable(r.text.left(40));
        }
    }
    QString value, error;
    // getObjectValue judges the finished text and is more lenient than the check on partial edits:
    // it refuses 27 characters for length but returns "a!" unchanged, though isPartialStringValid
    // removes the "!" from an SSID.
    EXPECT_FALSE(ssid.getObjectValue(value, QString(27, u'a'), error));
    EXPECT_EQ(error, QStringLiteral("26文字以内で入力してください。"));
    EXPECT_TRUE(ssid.getObjectValue(value, QStringLiteral("a!"), error));
    EXPECT_EQ(value, QStringLiteral("a!"));
}

TEST(TextFormatter, ValidatorGivesTheFieldTheCleanedTextAndSaysWhy)
{
    TQBoxNameFormatter box;
    QStringList messages;
    // A lambda connected without a receiver object runs directly inside the emit, so messages is
    // already filled when validate() returns and no event loop is needed.
    QObject::connect(&box, &TQTextFormatter::refused, [&](const QString &m) { messages << m; });
    QString text = QStringLiteral("a/b");
    int pos = 2;
    // validate() changes both arguments. The cursor stood at 2, just behind the slash; with the
    // slash gone it must move to 1 to stay between a and b. The answer is Acceptable because the
    // text is already cleaned by then; a QLineEdit would drop the edit on Invalid instead of
    // taking the corrected text.
    EXPECT_EQ(box.validate(text, pos), QValidator::Acceptable);
    EXPECT_EQ(text, QStringLiteral("ab"));
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(messages, QStringList{QStringLiteral("使用できない文字が含まれています。")});
}

TEST(UserName, ShiftJisLimitWithMixedText)
{
    // Without the Shift-JIS conversion the byte counts below would mean nothing, so the test stops
    // here instead of failing row by row.
    ASSERT_TRUE(TQShiftJis::available());
    // The limit is 40 bytes, not a number of characters. Nineteen kanji and "ab" make 19 * 2 + 2 =
    // 40 and pass; one more letter makes 41 and fails. An emoji occupies two QChars in the string
    // but counts 2 bytes in total, so 13 * 2 + 7 * 2 = 40 passes.
    const struct
    {
        QString name;
        int bytes;
        bool accepted;
    } rows[] = {
        {QString(20, QChar(0x3042)), 40, true},           // 20 full-width
        {QString(21, QChar(0x3042)), 42, false},          // 21 full-width
        {QString(40, u'a'), 40, true},                    // 40 half-width
        {QString(41, u'a'), 41, false},
        {QString(19, QChar(0x6F22)) + QStringLiteral("ab"), 40, true}, // mixed, exactly 40
        {QString(19, QChar(0x6F22)) + QStringLiteral("abc"), 41, false},
        {QStringLiteral("ｱｲｳ"), 3, true},                 // half-width katakana is one byte
        {QString(13, QChar(0x3042)) + QStringLiteral("😀😀😀😀😀😀😀"), 40, true}, // outside Shift-JIS: 2 each
        {QString(14, QChar(0x3042)) + QStringLiteral("😀😀😀😀😀😀😀"), 42, false},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(TQShiftJis::byteLength(r.name), r.bytes) << qPrintable(r.name);
        // An empty refusal means the name is accepted. Checking it on the same row as the byte
        // count keeps the count and the decision from drifting apart.
        EXPECT_EQ(TQUserNameChangeWindowController::refusal(r.name).isEmpty(), r.accepted) << qPrintable(r.name);
    }
    // The title argument is optional, as the loop above leaves it out. It depends on the reason:
    // the title for a name that is too long is spelled one character shorter than the one for a
    // blank name, and both spellings are compared exactly.
    QString title;
    EXPECT_EQ(TQUserNameChangeWindowController::refusal(QString(21, QChar(0x3042)), &title),
              QStringLiteral("ユーザー名は全角２０文字以内で入力してください。"));
    EXPECT_EQ(title, QStringLiteral("ユーザ名変更"));
    // A half-width space, the full-width space U+3000 and another half-width space: a name made
    // only of blanks counts as empty, not as a short valid name.
    EXPECT_EQ(TQUserNameChangeWindowController::refusal(QStringLiteral(" \u3000 "), &title),
              QStringLiteral("ユーザー名を入力してください"));
    EXPECT_EQ(title, QStringLiteral("ユーザー名変更"));
}

TEST(ShortenText, FitsWithDotsOrDrawsNothing)
{
    // A fixed width of 10 per character replaces real font metrics, so the results do not depend
    // on the machine's fonts.
    const auto width = [](const QString &t) { return double(t.size()) * 10; };
    // A text exactly as wide as the room is left whole. For 61, six characters fit, three of them
    // dots, which leaves "abc...". For 35 the dots alone would fit, but one letter with them needs
    // 40, so the result is empty rather than bare dots.
    EXPECT_EQ(TQShortenText::fit(QStringLiteral("abc"), 30, width), QStringLiteral("abc"));
    EXPECT_EQ(TQShortenText::fit(QStringLiteral("abcdefgh"), 61, width), QStringLiteral("abc..."));
    EXPECT_EQ(TQShortenText::fit(QStringLiteral("a"), 5, width), QString());
    EXPECT_EQ(TQShortenText::fit(QStringLiteral("abcdef"), 35, width), QString());
}

// The marks of a member table: the "all" box of the server software marks
// the server members, a mark of the user's sets the box to what the rows
// carry, the client software keeps one mark, and a filter's rows alone
// count and answer.
TEST(MemberList, CheckMarks)
{
    const auto member = [](const QString &id, TQSoftType softType) {
        auto m = std::make_shared<TQMemberInfo>();
        m->setMemberId(id);
        m->setMemberName(id);
        m->setSoftType(softType);
        return m;
    };
    // The client sits between the two servers on purpose: once it is hidden, row 1 of a filter is
    // row 2 of the model, so a missing row mapping would show. The same records serve several
    // models below, which works because marks are kept in the model and not in the record.
    const TQMemberListModel::Members members{member(QStringLiteral("s1"), TQSoftType::Server),
                                             member(QStringLiteral("c"), TQSoftType::Client),
                                             member(QStringLiteral("s2"), TQSoftType::Server)};
    const auto names = [](const TQMemberListModel::Members &list) {
        QStringList ids;
        for (const auto &m : list)
            ids << m->memberId();
        return ids;
    };
    // Marks through the public setData() of any item model, so the same helper works on a model
    // and on a filter above it; the row is counted in whichever of the two is passed.
    const auto mark = [](QAbstractItemModel *model, int row, Qt::CheckState state) {
        return model->setData(model->index(row, TQMemberListModel::NameColumn), state, Qt::CheckStateRole);
    };

    // Any number of marks; "all" picks the server members.
    auto *many = new TQMemberListModel(TQMemberListModel::Marks::Many, nullptr, {});
    // The tester listens to the model's signals and checks its consistency on each change. In
    // Fatal mode a violation aborts the whole program instead of failing one expectation.
    QAbstractItemModelTester manyTester(many, QAbstractItemModelTester::FailureReportingMode::Fatal);
    many->setMembers(members);
    TQMemberPicker picker(new TQMemberFilter(many, nullptr, TQMemberListModel::UnreadColumn), QStringLiteral("all"),
                          QStringLiteral("search"), QStringLiteral("searchButton"));
    // The model was created with new and has no parent until here; from now on it is deleted
    // together with the filter.
    many->setParent(picker.filter());
    picker.setAllRule([](const TQMemberInfo &m) { return m.isSoftTypeServer(); });
    QCheckBox *all = picker.allCheckButton();
    QSignalSpy toggled(many, &TQMemberListModel::checkToggled);
    EXPECT_EQ(picker.filter()->summary(), Qt::Unchecked);
    all->click();
    EXPECT_EQ(names(picker.filter()->marked()), (QStringList{QStringLiteral("s1"), QStringLiteral("s2")}))
        << "the client software is left out of all";
    // The box and the summary differ here by design: the box says that its rule was carried out,
    // while the summary counts the listed rows and still finds the client unmarked.
    EXPECT_EQ(all->checkState(), Qt::Checked);
    EXPECT_EQ(picker.filter()->summary(), Qt::PartiallyChecked);
    EXPECT_EQ(toggled.count(), 0) << "the box's marks are not the user's";
    // Marking the client leaves no listed row unmarked, so the box stays on. This goes through
    // setData() like a user's click and is therefore the first mark that checkToggled reports.
    ASSERT_TRUE(mark(picker.filter(), 1, Qt::Checked));
    EXPECT_EQ(toggled.count(), 1);
    EXPECT_EQ(all->checkState(), Qt::Checked);
    ASSERT_TRUE(mark(picker.filter(), 0, Qt::Unchecked));
    EXPECT_EQ(all->checkState(), Qt::PartiallyChecked);
    all->click(); // from mixed: all on again
    EXPECT_EQ(all->checkState(), Qt::Checked);
    all->click();
    EXPECT_EQ(all->checkState(), Qt::Unchecked);
    // Switching the box off also leaves the client unmarked, though its mark was set by hand and
    // the box's rule covers servers only.
    EXPECT_TRUE(picker.filter()->marked().isEmpty());
    for (const auto &m : members)
        EXPECT_FALSE(m->checked()) << "the records' own marks are left alone";
    const QModelIndex kind = many->index(0, TQMemberListModel::KindColumn);
    // The refusal is checked from three sides: setData() returns false, the flags offer no check
    // mark, and row 0 has not been marked through the wrong column.
    EXPECT_FALSE(many->setData(kind, Qt::Checked, Qt::CheckStateRole)) << "only the name column carries the mark";
    EXPECT_FALSE(kind.flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(many->isChecked(0));

    // The client software: one mark at most.
    TQMemberListModel one(TQMemberListModel::Marks::One, nullptr, {});
    QAbstractItemModelTester oneTester(&one, QAbstractItemModelTester::FailureReportingMode::Fatal);
    one.setMembers(members);
    mark(&one, 0, Qt::Checked);
    // The second mark succeeds and takes the place of the first; it is not refused because another
    // row already has one.
    mark(&one, 2, Qt::Checked);
    EXPECT_FALSE(one.isChecked(0));
    EXPECT_TRUE(one.isChecked(2));

    // A filter: the rows it hides neither count nor answer.
    TQMemberListModel filtered(TQMemberListModel::Marks::Many, nullptr, {});
    filtered.setMembers(members);
    TQMemberFilter servers(&filtered, [](const TQMemberInfo &m) { return m.isSoftTypeServer(); },
                           TQMemberListModel::AddressColumn);
    QAbstractItemModelTester filterTester(&servers, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(servers.rowCount(), 2);
    // The last constructor argument is the last column shown, so the count is that column's number
    // plus one.
    EXPECT_EQ(servers.columnCount(), TQMemberListModel::AddressColumn + 1) << "no unread column";
    // Set on the model itself, since the filter has no row for the client. A summary that counted
    // the model's rows would give PartiallyChecked here.
    mark(&filtered, 1, Qt::Checked); // the hidden client
    EXPECT_EQ(servers.summary(), Qt::Unchecked);
    EXPECT_TRUE(servers.marked().isEmpty());
    // Row 1 of the filter is s2, row 2 of the model. One of the two visible servers is now marked,
    // hence the mixed summary.
    mark(&servers, 1, Qt::Checked);
    EXPECT_EQ(names(servers.marked()), QStringList{QStringLiteral("s2")});
    EXPECT_EQ(servers.summary(), Qt::PartiallyChecked);

    // Nobody listed: the box is on.
    TQMemberListModel empty(TQMemberListModel::Marks::Many, nullptr, {});
    // With no rows there is no unmarked one, so the answer is Checked, unlike three unmarked rows,
    // which give Unchecked. A summary that tested for "no marks" first would get this case wrong.
    EXPECT_EQ(TQMemberFilter(&empty, nullptr, TQMemberListModel::UnreadColumn).summary(), Qt::Checked);
}
