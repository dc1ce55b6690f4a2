// The front screens on the shipped content with the scripted platform: the
// first run and the terms, the title's quit dialog, the settings switches,
// the notice popup, sound effects, the contact mail and the storage
// permission dialogs. Dialog answers and permission outcomes arrive on the
// main-thread queue, so they take effect in the frame after the answer.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/app_settings.h"
#include "app/game_context.h"
#include "app/notify_popup_panel.h"
#include "app_fixture.h"
#include "catalogue/style_db.h"
#include "engine/audio/audio_backend.h"
#include "engine/input/input_queue.h"
#include "engine/platform/scripted_platform.h"
#include "engine/ui/text.h"
#include "persistence/save_data.h"

namespace {

// Each helper drives the app through a message, a key or a dialog answer, and the tests then read
// the outcome from the context, the save data, the log or the scripted platform. Helpers that
// assert return void, because a fatal assertion only leaves the function it stands in.
class FrontScreens : public AppFixture {
protected:
    // First run: the terms, declined, lead to the title.
    void BootToTitle() {
        // Without this wrapper a fatal failure inside Boot would return only from Boot, and the
        // steps below would go on with an app that never came up.
        ASSERT_NO_FATAL_FAILURE(Boot());
        Message("UserAgreeNO");
        RunFrames(1);
        ASSERT_EQ(State(), "Title");
    }
    void BootToSettings() {
        ASSERT_NO_FATAL_FAILURE(Boot());
        // On a first run Boot leaves the app at the terms, while after a Restart ToSettings begins
        // at the title, so the way to play has to work from both.
        ASSERT_NO_FATAL_FAILURE(ToSettings());
    }
    // From the title through play to the settings popup.
    void ToSettings() {
        ASSERT_NO_FATAL_FAILURE(ToPlay(2));
        Message("SystemButton");
        ASSERT_EQ(State(), "SystemPopup");
    }
    // A first run without the storage permission; asking for it ends in `onRequest`.
    void BootWithoutStorage(engine::PermissionOutcome onRequest) {
        Boot({}, NeedsDrawing::No, [onRequest](engine::ScriptedPlatform& p) {
            // These are two separate settings: the first is what a check finds before anyone asks,
            // the second is what asking yields. A test can therefore start refused and still be
            // granted later.
            p.SetDefaultPermissionGranted(false);
            p.SetRequestOutcome(onRequest);
        });
    }

    // The back key pressed and released, as the platform's input gives it.
    void BackKey() {
        // Both events are queued before the one frame runs, so a caller can check the result of a
        // whole key press as soon as this returns.
        engine::InputQueue::Get().Push(engine::KeyEvent{engine::KeyPhase::Down, engine::Key::Back});
        engine::InputQueue::Get().Push(engine::KeyEvent{engine::KeyPhase::Up, engine::Key::Back});
        RunFrames(1);
    }
    std::string Stacked() const {
        // The state lying under a popup. With nothing stacked this gives a readable word, so a
        // failed comparison prints it instead of dereferencing null.
        auto* state = Context()->stateManager->stackedState;
        return state ? state->stateName : "(none)";
    }
    // A null reference counts as not shown, so a check on a missing object fails as an expectation
    // and does not crash.
    static bool Shown(const GameContext::Ref& object) { return object && object->activeSelf(); }
    static engine::SilentAudio& Audio() {
        // Only the silent backend records its calls, so it must be the current one for any audio
        // check here.
        auto* silent = dynamic_cast<engine::SilentAudio*>(&engine::AudioBackend::Current());
        EXPECT_NE(silent, nullptr);
        return *silent;
    }
    // The play and stop calls for clips whose path contains `clip`.
    static std::vector<std::string> AudioCalls(std::string_view clip) {
        // The actions come back in call order and cover everything recorded since the last
        // ClearCalls. Tests compare the whole vector, so an extra play or stop fails as surely as
        // a missing one.
        std::vector<std::string> calls;
        for (const auto& call : Audio().calls())
            if (call.clip.find(clip) != std::string::npos) calls.push_back(call.action);
        return calls;
    }
    // Frames until a dialog is shown, at most `limit`; the dialog or nullptr.
    const engine::ScriptedPlatform::Dialog* FramesUntilDialog(int limit = 3) {
        // The dialog is looked for before each frame, so one that is already up costs no frame,
        // and a missing one ends the wait after `limit` frames.
        for (int i = 0; i < limit && !Platform().CurrentDialog(); ++i) RunFrames(1);
        return Platform().CurrentDialog();
    }
    void Answer(const std::string& caption) {
        // This only hands the answer over. Its effect needs a frame, which the caller runs itself
        // or gets from the next ExpectDialog.
        auto status = Platform().AnswerDialog(caption);
        ASSERT_TRUE(status) << status.error();
    }
    // The dialog shown now must be the localised string `index` with `captions`.
    void ExpectDialog(int index, const std::vector<std::string>& captions) {
        // Waiting here lets a test call ExpectDialog straight after Answer: the frames that
        // process the answer also bring up the next dialog.
        auto* dialog = FramesUntilDialog();
        ASSERT_NE(dialog, nullptr) << "expected the dialog with string " << index;
        EXPECT_EQ(dialog->title, "Notice");
        // The text is compared with the string table and not with a literal, so rewording a string
        // does not break the tests, but moving its index does.
        EXPECT_EQ(dialog->message, StyleDB::GetStringByIndex(index));
        EXPECT_EQ(dialog->captions, captions);
    }

    NotifyPopupPanel* Panel() const { return Context()->notifyPopup->GetComponent<NotifyPopupPanel>(); }
    std::string PanelText() const { return Panel()->TextMessage->GetComponent<engine::ui::Text>()->text(); }
};

// Percent-decoding of a query value, to read the mail link back.
std::string Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // In "a%20b" the percent sign is at 1, the digits "20" give 32, a space, and i moves on to
        // the 0 so that the loop's step lands on b. A percent sign with fewer than two characters
        // after it is copied as it is. The two characters must be hex digits, or stoi throws. A
        // plus stays a plus, which the mail test relies on.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

// ---- first run and the terms ------------------------------------------------------------

TEST_F(FrontScreens, FirstRunShowsTheTermsInTheFirstFrameAndAgreeingIsKept) {
    Boot();
    // No frame is run between Boot and this check, so the terms must already be up when Boot
    // returns.
    EXPECT_EQ(State(), "UserAgree");
    EXPECT_TRUE(Shown(Context()->loginPanel));
    // Inactive objects are searched too, so the text is found even while the panel holding it is
    // hidden.
    auto* agreement =
        Context()->AgreementText->GetComponentInChildren<engine::ui::Text>(engine::IncludeInactive::Yes);
    ASSERT_NE(agreement, nullptr);
    EXPECT_EQ(agreement->text(), StyleDB::GetStringByIndex(24));

    Message("UserAgreeOK");
    EXPECT_EQ(State(), "Login");
    EXPECT_TRUE(SaveData::Instance()->UserAgree());
    EXPECT_FALSE(SaveData::Instance()->IsFirstLogin());

    // The restart shows that the answer was stored and not just held in memory: the app now comes
    // up at the title instead of the terms.
    Restart();
    RunFrames(5);
    EXPECT_EQ(State(), "Title");
    EXPECT_TRUE(SaveData::Instance()->UserAgree());
}

TEST_F(FrontScreens, DecliningReturnsToTheTitleWhoseLoginBringsTheTermsBack) {
    Boot();
    Message("UserAgreeNO");
    RunFrames(5);
    EXPECT_EQ(State(), "Title");
    EXPECT_FALSE(Shown(Context()->loginPanel));
    EXPECT_FALSE(SaveData::Instance()->UserAgree());
    // Two flags are kept: one says the question was answered, the other that the answer was yes.
    // After declining, the first lets later starts go to the title, and the second still sends
    // Login back to the terms.
    EXPECT_FALSE(SaveData::Instance()->IsFirstLogin());

    Message("Login");
    EXPECT_EQ(State(), "UserAgree");

    // The answer was stored: after a restart the title stays.
    Restart();
    RunFrames(3);
    EXPECT_EQ(State(), "Title");
}

TEST_F(FrontScreens, TermsCloseOnlyHidesTheOpenTextAndThenDeclines) {
    struct Case {
        const char* name;
        bool backKey;  // the device's back key, or the screen's close button
    };
    for (const Case c : {Case{"back key", true}, Case{"UserAgreeClose", false}}) {
        SCOPED_TRACE(c.name);
        // The case before has stored an answer, so without clearing the data this one would start
        // at the title and not at the terms.
        ClearData();
        ASSERT_NO_FATAL_FAILURE(Boot());
        ASSERT_EQ(State(), "UserAgree");
        auto* terms = Context()->loginPanel->Find("Terms Panel");
        ASSERT_NE(terms, nullptr);
        auto close = [&] {
            if (c.backKey)
                BackKey();
            else
                Message("UserAgreeClose");
        };

        Message("UserTermsShow");
        EXPECT_TRUE(terms->activeSelf());
        // The same input means two things. With the text open it only hides the text, and the
        // question stays unanswered.
        close();
        EXPECT_FALSE(terms->activeSelf());
        EXPECT_EQ(State(), "UserAgree");
        EXPECT_TRUE(SaveData::Instance()->IsFirstLogin()) << "closing the text is not an answer";

        // With the text already hidden, the same input now counts as declining, so the app goes to
        // the title and the first login is over.
        close();
        EXPECT_EQ(State(), "Title");
        EXPECT_FALSE(SaveData::Instance()->UserAgree());
        EXPECT_FALSE(SaveData::Instance()->IsFirstLogin());
    }
}

// ---- title ---------------------------------------------------------------------------------

TEST_F(FrontScreens, TitleBackKeyAsksAndOnlyOkQuitsOnTheNextFrame) {
    BootToTitle();
    BackKey();
    ExpectDialog(45, {"OK", "CANCEL"});
    Answer("CANCEL");
    // Several frames pass so that a quit wrongly queued by CANCEL would have time to show.
    RunFrames(3);
    EXPECT_FALSE(app_->QuitRequested());
    EXPECT_EQ(State(), "Title");
    EXPECT_EQ(Platform().CurrentDialog(), nullptr);

    BackKey();
    ExpectDialog(45, {"OK", "CANCEL"});
    Answer("OK");
    // The answer is still waiting on the queue here, so the quit must not be visible until the
    // next frame has run.
    EXPECT_FALSE(app_->QuitRequested());
    RunFrames(1);
    EXPECT_TRUE(app_->QuitRequested());
}

// ---- settings ------------------------------------------------------------------------------

TEST_F(FrontScreens, SettingsMusicSwitchStopsAndStartsItAndSurvivesRestarts) {
    BootToSettings();
    EXPECT_FALSE(Shown(Context()->BGMOffImage));
    // Getting to the settings may have made audio calls of its own; clearing them leaves only what
    // the switch causes.
    Audio().ClearCalls();

    Message("BGM");
    EXPECT_TRUE(Shown(Context()->BGMOffImage));
    EXPECT_EQ(AudioCalls("bgm"), std::vector<std::string>{"stop"});

    // Off after a restart: the title does not start the music.
    Restart();
    EXPECT_FALSE(SaveData::Instance()->IsBGMPlay());
    // The "stop" from before the restart must not appear here either: the recorded calls start
    // empty with the restarted app.
    EXPECT_TRUE(AudioCalls("bgm").empty());
    ASSERT_EQ(State(), "Title");
    ASSERT_NO_FATAL_FAILURE(ToSettings());
    // The switch on screen must follow the stored setting, not just the music itself.
    EXPECT_TRUE(Shown(Context()->BGMOffImage));

    Audio().ClearCalls();
    Message("BGM");
    EXPECT_FALSE(Shown(Context()->BGMOffImage));
    EXPECT_EQ(AudioCalls("bgm"), std::vector<std::string>{"play"});

    Restart();
    EXPECT_TRUE(SaveData::Instance()->IsBGMPlay());
    EXPECT_EQ(AudioCalls("bgm"), std::vector<std::string>{"play"});
}

TEST_F(FrontScreens, EffectsSwitchSilencesTheSelectionClick) {
    BootToSettings();
    Message("Effect");
    EXPECT_TRUE(Shown(Context()->EffectOffImage));
    EXPECT_FALSE(SaveData::Instance()->IsEffectPlay());

    struct Case {
        bool effectsOn;
        SoundCase eff;
        const char* clip;
        bool plays;
    };
    // The setting governs Select and GetItem, which play only when it is on. BGM plays nothing
    // through PlayEffect in either position, so music cannot be started by way of an effect.
    constexpr Case cases[] = {
        {false, SoundCase::Select, "select", false}, {false, SoundCase::GetItem, "getitem", false},
        {true, SoundCase::Select, "select", true},   {true, SoundCase::GetItem, "getitem", true},
        {true, SoundCase::BGM, "bgm", false},        {false, SoundCase::BGM, "bgm", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "effects " << c.effectsOn << ", sound " << static_cast<int>(c.eff));
        // The flag is set directly and not through the button, so each row states its own starting
        // point and does not depend on the row before.
        SaveData::Instance()->SetIsEffectPlay(c.effectsOn);
        Audio().ClearCalls();
        Context()->PlayEffect(c.eff);
        EXPECT_EQ(AudioCalls(c.clip),
                  c.plays ? std::vector<std::string>{"play"} : std::vector<std::string>{});
    }
}

// ---- notice popup --------------------------------------------------------------------------

TEST_F(FrontScreens, PopupWithOnlyOkIsClosedByTheBackKeyWithoutRunningOk) {
    BootToTitle();
    int ok = 0;
    // A button is shown only for an action that was given: here OK has one and NO is null. The
    // counter is captured by reference, so it has to outlive the popup.
    Context()->MessagePopup(
        "Saved", [&] { ++ok; }, nullptr);
    EXPECT_EQ(State(), "NotifyPopup");
    EXPECT_EQ(Stacked(), "Title");
    EXPECT_TRUE(Shown(Context()->notifyPopup));
    EXPECT_TRUE(Shown(Panel()->OKButton));
    EXPECT_FALSE(Shown(Panel()->NoButton));
    EXPECT_EQ(PanelText(), "Saved");

    BackKey();
    // Closing with the back key is not the same as pressing OK, so the action must not have run.
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(State(), "Title");
    EXPECT_FALSE(Shown(Context()->notifyPopup));
    EXPECT_EQ(Platform().CurrentDialog(), nullptr) << "the title under the popup must not see the back key";
}

TEST_F(FrontScreens, SecondPopupReplacesTheFirstAndOneCloseReturnsToTheScreen) {
    BootToTitle();
    int firstOk = 0, secondOk = 0;
    // This popup has a NO action and the next has none, so the NO button must be hidden again when
    // the content is replaced.
    Context()->MessagePopup(
        "first", [&] { ++firstOk; }, [] {});
    Context()->MessagePopup(
        "second", [&] { ++secondOk; }, nullptr);
    EXPECT_EQ(PanelText(), "second");
    EXPECT_TRUE(Shown(Panel()->OKButton));
    EXPECT_FALSE(Shown(Panel()->NoButton));
    // The popup is already the current state when the second one arrives. If it stacked itself,
    // this would read "NotifyPopup" and closing would lead back to a popup instead of the title.
    EXPECT_EQ(Stacked(), "Title");

    Message("NotifyOk");
    EXPECT_EQ(firstOk, 0);
    EXPECT_EQ(secondOk, 1);
    EXPECT_EQ(State(), "Title");
    // Two popups were requested but the state was entered and left once: replacing swaps the text
    // and the actions without a new transition.
    EXPECT_EQ(LogCount("Enter : NotifyPopup"), 1);
    EXPECT_EQ(LogCount("Exit : NotifyPopup"), 1);

    // A popup without actions (a progress text) has no buttons; closing it
    // from outside returns to the title, a second close is harmless.
    Context()->MessagePopup("working", nullptr, nullptr);
    EXPECT_FALSE(Shown(Panel()->OKButton));
    EXPECT_FALSE(Shown(Panel()->NoButton));
    Context()->CloseMessagePopup();
    Context()->CloseMessagePopup();
    EXPECT_EQ(State(), "Title");
    EXPECT_FALSE(Shown(Context()->notifyPopup));
}

TEST_F(FrontScreens, NoActionThatClosesThePopupLeavesTheScreenUnderneathCurrent) {
    BootToSettings();
    bool ran = false;
    Context()->MessagePopup(
        "Leave?", [] {},
        [&] {
            ran = true;
            // The action closes the popup itself while the NO button is still being handled. The
            // single Exit logged below shows that the popup is not left a second time, which could
            // take the settings screen with it.
            Context()->CloseMessagePopup();
        });
    EXPECT_TRUE(Shown(Panel()->NoButton));
    Message("NotifyNo");
    EXPECT_TRUE(ran);
    EXPECT_EQ(State(), "SystemPopup");
    EXPECT_EQ(Stacked(), "(none)");
    EXPECT_EQ(LogCount("Exit : NotifyPopup"), 1);
    EXPECT_EQ(LogCount("Exit : SystemPopup"), 0) << "the screen underneath is neither left nor entered again";
    // This one entry comes from BootToSettings; returning from the popup must not add another.
    EXPECT_EQ(LogCount("Enter : SystemPopup"), 1);

    // The popup's actions were cleared on its exit: the screen works again.
    Message("Exit");
    EXPECT_EQ(State(), "Play");
}

// ---- contact mail --------------------------------------------------------------------------

TEST(FrontScreensEscapeURL, SpacesBecomePercentTwentyAndPlusSignsStayDistinct) {
    struct Case {
        const char* text;
        const char* escaped;
    };
    // Letters pass through and other bytes become a percent sign with two hex digits. A space
    // gives %20 and a plus %2B, so "1 + 1" becomes "1%20%2B%201" and the two can be told apart.
    // The two bytes of the UTF-8 letter are escaped one by one, giving %C3%A9.
    constexpr Case cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"a b", "a%20b"},
        {"a+b", "a%2Bb"},
        {"1 + 1", "1%20%2B%201"},
        {"x&y=z?", "x%26y%3Dz%3F"},
        {"\xC3\xA9", "%C3%A9"},
        {"a\nb", "a%0Ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(GameContext::EscapeURL(c.text), c.escaped) << c.text;
}

TEST_F(FrontScreens, ContactMailNamesTheVersionAndGuestWithoutPlusSigns) {
    BootToSettings();
    struct Case {
        const char* userID;
        const char* named;
    };
    // An empty id must be named as a guest. The other id holds both a space and a plus, the two
    // characters that careless escaping would mix up.
    for (const Case c : {Case{"", "Guest"}, Case{"user 7+x", "user 7+x"}}) {
        SCOPED_TRACE(c.named);
        SaveData::Instance()->SetUserID(c.userID);
        Message("Contact");
        ASSERT_FALSE(Platform().openedUrls().empty());
        // The list of opened links grows with each case, so the newest one is at the back.
        const std::string link = Platform().openedUrls().back();
        const std::string start = std::string("mailto:") + AppSettings::SupportMailAddress + "?subject=";
        ASSERT_EQ(link.rfind(start, 0), 0u) << link;
        auto bodyAt = link.find("&body=");
        ASSERT_NE(bodyAt, std::string::npos);
        // A mail link does not read a plus as a space, so a raw one standing for a space would
        // show up in the mail's text.
        EXPECT_EQ(link.find('+'), std::string::npos) << link;
        EXPECT_EQ(link.find(' '), std::string::npos) << link;
        EXPECT_EQ(Unescape(link.substr(start.size(), bodyAt - start.size())), StyleDB::GetStringByIndex(25));
        // The 6 skips the length of "&body=", leaving just the escaped value.
        const std::string body = Unescape(link.substr(bodyAt + 6));
        EXPECT_NE(body.find("Version : " + Platform().AppVersion()), std::string::npos) << body;
        EXPECT_NE(body.find(c.named), std::string::npos) << body;
        if (*c.userID) {
            EXPECT_EQ(body.find("Guest"), std::string::npos) << body;
        }
    }
}

// ---- storage permission --------------------------------------------------------------------

TEST_F(FrontScreens, RefusedPermissionAsksAgainThenOffersSettingsAndFinallyQuits) {
    BootWithoutStorage(engine::PermissionOutcome::Denied);
    EXPECT_GE(LogCount("Storage permission not authorized"), 1);
    EXPECT_EQ(LogCount("Storage permission authorized"), 0);
    ExpectDialog(40, {"OK"});
    Answer("OK");
    ExpectDialog(46, {"OK"});
    // The count is read after the next dialog is up, because the request is made in the frame that
    // handles the answer.
    EXPECT_EQ(Platform().permissionRequests(), 1);
    EXPECT_EQ(LogCount("Grant Permission First : STORAGE"), 1);
    Answer("OK");
    ExpectDialog(41, {"SETTING", "CANCEL"});
    EXPECT_EQ(Platform().permissionRequests(), 2);
    EXPECT_EQ(LogCount("Grant Permission : STORAGE"), 1);
    Answer("CANCEL");
    ExpectDialog(44, {"QUIT"});
    EXPECT_EQ(Platform().permissionRequests(), 2);
    EXPECT_FALSE(app_->QuitRequested());
    Answer("QUIT");
    RunFrames(1);
    EXPECT_TRUE(app_->QuitRequested());
}

TEST_F(FrontScreens, PermissionGrantedOnRequestEndsTheDialogs) {
    BootWithoutStorage(engine::PermissionOutcome::Granted);
    ExpectDialog(40, {"OK"});
    Answer("OK");
    // One frame more than ExpectDialog would wait, so a follow-up dialog would have appeared by
    // now.
    RunFrames(4);
    EXPECT_EQ(Platform().CurrentDialog(), nullptr);
    EXPECT_EQ(LogCount("Grant Permission : Granted"), 1);
    EXPECT_TRUE(Context()->CheckStoragePermission());
    EXPECT_FALSE(app_->QuitRequested());
}

TEST_F(FrontScreens, ReturningFromSettingsWithoutPermissionLeadsToQuit) {
    struct Case {
        const char* name;
        bool grantInSettings;
    };
    for (const Case c : {Case{"still refused", false}, Case{"granted there", true}}) {
        SCOPED_TRACE(c.name);
        ClearData();
        ASSERT_NO_FATAL_FAILURE(BootWithoutStorage(engine::PermissionOutcome::DeniedForGood));
        ExpectDialog(40, {"OK"});
        Answer("OK");
        // A refusal for good skips string 46 and a second request, and goes straight to offering
        // the settings.
        ExpectDialog(41, {"SETTING", "CANCEL"});
        Answer("SETTING");
        RunFrames(1);
        // Both cases expect exactly one intent, so each boot has to begin with an empty list.
        ASSERT_EQ(Platform().intents().size(), 1u);
        const auto& intent = Platform().intents().front();
        EXPECT_EQ(intent.action, "android.settings.APPLICATION_DETAILS_SETTINGS");
        EXPECT_EQ(intent.data, "package:" + Platform().PackageName());
        EXPECT_EQ(intent.category, "android.intent.category.DEFAULT");
        EXPECT_EQ(intent.flags, 0x10000000);
        EXPECT_TRUE(Context()->storagePermission.isWaitAppSetting);

        // Losing focus on the way out shows nothing.
        Platform().SendFocus(false);
        RunFrames(2);
        EXPECT_EQ(Platform().CurrentDialog(), nullptr);

        // The permission has to change before focus returns, because the app checks it again on
        // coming back.
        if (c.grantInSettings) Platform().SetPermissionGranted(GameContext::STORAGE_PERMISSION, true);
        Platform().SendFocus(true);
        RunFrames(1);
        // The wait ends on return whatever the user decided in the settings.
        EXPECT_FALSE(Context()->storagePermission.isWaitAppSetting);
        if (c.grantInSettings) {
            RunFrames(2);
            EXPECT_EQ(Platform().CurrentDialog(), nullptr);
            // With the permission granted there is no quit dialog to answer, so the rest of the
            // case does not apply.
            continue;
        }
        ExpectDialog(44, {"QUIT"});
        Answer("QUIT");
        RunFrames(1);
        EXPECT_TRUE(app_->QuitRequested());

        // A second focus, without a visit to the settings, shows nothing more.
        Platform().SendFocus(true);
        RunFrames(2);
        EXPECT_EQ(Platform().CurrentDialog(), nullptr);
    }
}

TEST_F(FrontScreens, FirstPermissionDialogActsOnlyOnOk) {
    BootToTitle();
    // The lower-case "ok" and the empty caption show that the caption is compared exactly.
    for (const char* caption : {"CANCEL", "QUIT", "SETTING", "", "ok"}) {
        SCOPED_TRACE(caption);
        // The callback is called directly with no dialog on screen, so captions that the first
        // dialog does not offer can be tried as well.
        Context()->StorageButtonCallbackFirst(caption);
        RunFrames(3);
        EXPECT_EQ(Platform().CurrentDialog(), nullptr);
    }
    EXPECT_EQ(Platform().permissionRequests(), 0);
    EXPECT_EQ(LogCount("Grant Permission First : STORAGE"), 0);
    EXPECT_FALSE(app_->QuitRequested());
    EXPECT_TRUE(Platform().intents().empty());
}
