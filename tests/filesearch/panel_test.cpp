// The file-search panel in a pane's window: its buttons for each kind of file, the candidate it
// preselects, the validation row as the path changes, what OK sends, browsing through the file
// chooser seam, the close request, and a panel whose question is over. Driven through the panel's
// own event handlers.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/messages.h"
#include "core/resources.h"
#include "fake_finder.h"
#include "panel_driver.h"
#include "filesearch/file_search_panel.h"
#include "filesearch/task_file_search.h"
#include "pane/manager.h"
#include "pane/pane_impl.h"
#include "support/fake_configuration.h"
#include "support/test_files.h"
#include "support/wx_wait.h"

using namespace brisel_2_9;
using brisel_test::FakeValidator;

namespace {

using ValidFiles = std::vector<TV_2_8::ObjectPtr<TV_2_8::IValidFile>>;
using InvalidFiles = std::vector<TV_2_8::ObjectPtr<TV_2_8::IInvalidFile>>;

// Fixture: a shown frame holding a pane that shows its loading message, with one scriptable
// validator per test. ask() puts a question into that pane. As a subscriber, the fixture also
// records each pane whose close the manager is asked for.
class PanelTest : public ::testing::Test, public olmix2::subscriber_base_t {
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "pane", wxPoint(0, 0), wxSize(640, 600));
        m_frame->Show();
        // The display maps the frame when it gets to it (later on a busy machine): the question's
        // controls are made in a frame that is on screen, as a pane's are.
        ASSERT_TRUE(brisel_test::waitFor([this] { return m_frame->IsShownOnScreen(); }));
        m_manager = Manager::createManager(m_frame);
        // Connected before any pane exists, so a Close click in any test ends up in
        // m_closeRequested.
        m_manager->m_paneCloseRequested.connect(this, &PanelTest::onCloseRequested);
        m_pane = toPaneImpl(m_manager->createPane(m_frame, nullptr, L"pane"));
        sptr_t<brisel_test::FakeConfiguration> configuration(new brisel_test::FakeConfiguration(*m_manager));
        // The configuration names the same file that ask() asks about by default.
        configuration->showSource(L"/src/kernels.c");
        m_pane->setConfiguration(configuration);
        // Message mode showing the loading message is the state the question replaces. That is why
        // the tests expect two stack items, with item 0 hidden, while a question is shown.
        m_pane->switchToMessageMode();
        m_pane->showLoadingMessage();
    }
    void TearDown() override
    {
        // A question still open is cancelled before the pane goes, so its panel stops using the
        // fake finder.
        if (m_task)
            m_task->cancel();
        m_task.reset();
        if (m_pane)
            m_pane->close();
        m_pane.reset();
        m_manager.reset();
        // Destroy defers the deletion. Waiting, for at most 2000 ms, until no top-level window is
        // left keeps this frame from overlapping the next test's frame. The result of the wait is
        // not checked.
        m_frame->Destroy();
        brisel_test::waitFor([] { return wxTopLevelWindows.empty(); }, 2000);
    }
    void onCloseRequested(sptr_t<Pane> pane) { m_closeRequested.push_back(pane); }

    // Shows a question about /src/kernels.c in the pane, as the task's GUI step does.
    FileSearchPanel* ask(file_kind_t kind, ValidFiles valid = {}, InvalidFiles invalid = {},
                         const wchar_t* fileName = L"/src/kernels.c")
    {
        // New iterators are built over the given lists on each call, and the task reads its
        // candidates from them.
        TV_2_8::ObjectPtr<TV_2_8::IValidFileIterator> validIt(new brisel_test::FakeValidIterator(std::move(valid)));
        TV_2_8::ObjectPtr<TV_2_8::IInvalidFileIterator> invalidIt(
            new brisel_test::FakeInvalidIterator(std::move(invalid)));
        // The title passed here is what the pane shows above the panel.
        m_task = new TaskFileSearch(fileName, m_validator.get(), invalidIt.get(), validIt.get(),
                                    L"Cannot find the source file", kind, m_pane, true);
        // The pane holds the task while the question is open. Answering clears it, which the tests
        // check through getFileSearchTask.
        m_pane->setFileSearchTask(m_task);
        // doTask is the question's GUI step. Run on the test's own GUI thread, it builds and shows
        // the panel before it returns, so getPanel is already set.
        m_task->doTask();
        return m_task->getPanel();
    }

    static void type(FileSearchPanel* panel, const wxString& path) { brisel_test::typePath(panel, path); }
    static void click(FileSearchPanel* panel, int id) { brisel_test::clickButton(panel, id); }
    // Reads the combo's list entries in order, not its current text.
    static std::vector<wxString> listOf(wxComboBox* combo)
    {
        std::vector<wxString> items;
        for (unsigned i = 0; i < combo->GetCount(); ++i)
            items.push_back(combo->GetString(i));
        return items;
    }
    // Compares the shown status bitmap with a loaded mark, pixel by pixel. wxImage data holds 3
    // bytes per pixel, so width*height*3 covers the whole picture. The sizes are compared first,
    // so memcmp reads the same number of bytes from both images.
    static bool showsMark(FileSearchPanel* panel, const wchar_t* mark)
    {
        const wxImage shown = panel->getStatusBitmap()->GetBitmap().ConvertToImage();
        const wxImage wanted = loadBitmap(mark).ConvertToImage();
        return shown.IsOk() && wanted.IsOk() && shown.GetSize() == wanted.GetSize() &&
               std::memcmp(shown.GetData(), wanted.GetData(), shown.GetWidth() * shown.GetHeight() * 3) == 0;
    }

    // A temporary directory, used where a real folder on disk is needed, as in the Browse test.
    brisel_test::TempDir m_dir;
    wxFrame* m_frame = nullptr;
    sptr_t<Manager> m_manager;
    sptr_t<PaneImpl> m_pane;
    // The last question asked. Each ask replaces it, and TearDown cancels whatever is still open.
    sptr_t<TaskFileSearch> m_task;
    // One validator serves every question in a test, so its script and its call count carry across
    // asks.
    TV_2_8::ObjectPtr<FakeValidator> m_validator{new FakeValidator};
    std::vector<sptr_t<Pane>> m_closeRequested;
};

} // namespace

// For each kind of file, the buttons other than Browse must appear both in child order and from
// left to right on screen. The label is a prefix for the kind followed by the file's base name, so
// /src/kernels.c gives "kernels.c".
TEST_F(PanelTest, EachKindOfFileHasItsButtonsInOrderAndTheSearchKeyNamesIt)
{
    struct Case {
        file_kind_t kind;
        std::vector<int> buttons;
        const wchar_t* key;
    };
    const Case cases[] = {
        {FILE_KIND_SOURCE, {wxID_OK, ID_SHOW_ASSEMBLY, ID_CLOSE}, L"brl_search_src:kernels.c"},
        {FILE_KIND_BINARY, {wxID_OK, ID_CLOSE}, L"brl_search_bin:kernels.c"},
        {FILE_KIND_SYMBOL, {wxID_OK, ID_SKIP, ID_CLOSE}, L"brl_search_sym:kernels.c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        FileSearchPanel* panel = ask(c.kind);
        ASSERT_NE(panel, nullptr);
        std::vector<int> buttons;
        // Starting at -1 lets a first button placed at x 0 still pass the left-to-right check.
        int lastX = -1;
        for (wxWindow* child : panel->GetChildren()) {
            if (dynamic_cast<wxButton*>(child) && child->GetId() != ID_BROWSE) {
                buttons.push_back(child->GetId());
                EXPECT_GT(child->GetPosition().x, lastX) << "left to right";
                lastX = child->GetPosition().x;
            }
        }
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(panel->GetLabel(), c.key);
        // The panel spans the full width of the pane's in-place control area.
        EXPECT_EQ(panel->GetSize().GetWidth(), m_pane->getInplaceControlParent().getWidth());
        // The pane shows the question under its title in place of the loading message.
        const auto& stack = m_pane->getMessageStack();
        ASSERT_EQ(stack->getItemCount(), 2u);
        EXPECT_FALSE(stack->isItemShown(0));
        EXPECT_EQ(stack->getItem(1)->getTitle(), L"Cannot find the source file");
        EXPECT_EQ(stack->getItem(1)->getBody(), panel);
        // Cancelling and popping the question puts the message stack back as SetUp left it, so the
        // next case again expects two items.
        m_task->cancel();
        m_pane->popMessage();
        m_pane->hideLastMessage(true);
    }
}

// Every candidate is listed: valid ones first, then invalid ones in the given order. The
// preselected path is the first valid candidate, or else the first invalid one with warning
// status. Rejected ones are never preselected. OK, the directory combo and the tick box are
// enabled only when something was preselected. The status row shows only for a preselected
// warning, and the box starts ticked in every case.
TEST_F(PanelTest, TheFirstValidCandidateIsPreselectedElseTheFirstThatPassesWithAWarning)
{
    struct Case {
        const char* what;
        ValidFiles valid;
        InvalidFiles invalid;
        std::vector<wxString> listed;
        wxString path;
        bool ok;
        bool statusShown;
    };
    const int warning = TV_2_8::IInvalidFile::STATUS_WARNING;
    const int rejected = TV_2_8::IInvalidFile::STATUS_REJECTED;
    // The script gives each listed candidate the same outcome as its iterator entry, so these
    // cases hold whether the panel trusts the iterator or validates the path again.
    m_validator->script = {{L"/a/kernels.c", FakeValidator::VALID},
                           {L"/w1/kernels.c", FakeValidator::WARNING},
                           {L"/w2/kernels.c", FakeValidator::WARNING}};
    const Case cases[] = {
        {"no candidates", {}, {}, {}, "", false, false},
        {"rejected ones only",
         {},
         {brisel_test::invalidFile(L"/r1/kernels.c", rejected), brisel_test::invalidFile(L"/r2/kernels.c", 7)},
         {"/r1/kernels.c", "/r2/kernels.c"},
         "",
         false,
         false},
        {"a valid and a warning",
         {brisel_test::validFile(L"/a/kernels.c")},
         {brisel_test::invalidFile(L"/w1/kernels.c", warning)},
         {"/a/kernels.c", "/w1/kernels.c"},
         "/a/kernels.c",
         true,
         false},
        {"two warnings after a rejected one",
         {},
         {brisel_test::invalidFile(L"/r1/kernels.c", rejected), brisel_test::invalidFile(L"/w1/kernels.c", warning),
          brisel_test::invalidFile(L"/w2/kernels.c", warning)},
         {"/r1/kernels.c", "/w1/kernels.c", "/w2/kernels.c"},
         "/w1/kernels.c",
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileSearchPanel* panel = ask(FILE_KIND_SOURCE, c.valid, c.invalid);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(listOf(panel->getPathCombo()), c.listed);
        EXPECT_EQ(panel->getPathCombo()->GetValue(), c.path);
        EXPECT_EQ(panel->getOkButton()->IsEnabled(), c.ok);
        EXPECT_EQ(panel->getStatusPanel()->IsShown(), c.statusShown);
        EXPECT_EQ(panel->getDirectoryCombo()->IsEnabled(), c.ok);
        EXPECT_EQ(panel->getAddToSearchListCheck()->IsEnabled(), c.ok);
        EXPECT_TRUE(panel->getAddToSearchListCheck()->IsChecked());
        if (c.statusShown) {
            EXPECT_TRUE(showsMark(panel, L"mark-warning"));
        }
        m_task->cancel();
        m_pane->popMessage();
        m_pane->hideLastMessage(true);
    }
}

// Each step types one path into the same panel. For a usable file, the directory list holds its
// folder and each ancestor up to the topmost folder: /w/a/b/kernels.c gives /w/a/b, /w/a, /w. The
// directory combo and the tick box are enabled only when that list is not empty, and the combo's
// text is the list's first entry.
TEST_F(PanelTest, TheValidationRowFollowsThePathAndOkNeedsAFileBehindIt)
{
    m_validator->script = {{L"/w/a/b/kernels.c", FakeValidator::VALID},
                           {L"/w/x/kernels.h", FakeValidator::WARNING},
                           {L"/w/y/kernels.h", FakeValidator::WARNING_WITHOUT_FILE},
                           {L"/w/z/odd", FakeValidator::NEITHER}};
    FileSearchPanel* panel = ask(FILE_KIND_SOURCE);
    ASSERT_NE(panel, nullptr);
    struct Step {
        const char* path;
        bool ok;
        bool statusShown;
        const wchar_t* mark; // null: not checked
        const char* text;    // null: not checked
        std::vector<wxString> directories;
    };
    // The order of the steps matters. The NEITHER step follows a rejected one and expects that
    // step's row to remain. The empty path hides the row. The last step shows that a valid file
    // clears the row again.
    const Step steps[] = {
        {"/w/a/b/kernels.c", true, false, nullptr, nullptr, {"/w/a/b", "/w/a", "/w"}},
        {"/w/x/kernels.h", true, true, L"mark-warning", "usable with a warning", {"/w/x", "/w"}},
        // A warning that stands for no file: nothing that OK could send.
        {"/w/y/kernels.h", false, true, L"mark-warning", "a warning without a file", {}},
        {"/nowhere/kernels.c", false, true, L"mark-error", "rejected", {}},
        // Neither valid nor invalid: the row stays as it was; OK has no file to send.
        {"/w/z/odd", false, true, L"mark-error", "rejected", {}},
        {"", false, false, nullptr, nullptr, {}},
        {"/w/a/b/kernels.c", true, false, nullptr, nullptr, {"/w/a/b", "/w/a", "/w"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.path);
        type(panel, s.path);
        EXPECT_EQ(panel->getOkButton()->IsEnabled(), s.ok);
        EXPECT_EQ(static_cast<bool>(panel->getValidFile()), s.ok);
        EXPECT_EQ(panel->getStatusPanel()->IsShown(), s.statusShown);
        if (s.mark) {
            EXPECT_TRUE(showsMark(panel, s.mark));
        }
        if (s.text) {
            EXPECT_EQ(panel->getStatusText()->GetLabel(), s.text);
        }
        EXPECT_EQ(listOf(panel->getDirectoryCombo()), s.directories);
        EXPECT_EQ(panel->getDirectoryCombo()->GetValue(), s.directories.empty() ? wxString() : s.directories[0]);
        EXPECT_EQ(panel->getDirectoryCombo()->IsEnabled(), !s.directories.empty());
        EXPECT_EQ(panel->getAddToSearchListCheck()->IsEnabled(), !s.directories.empty());
    }
    // OK with no file behind the path sends nothing, even when its event arrives.
    type(panel, "/nowhere/kernels.c");
    // The click is sent straight to the handler even though the button is disabled. isAnswered
    // staying false shows that the handler checks for a file itself.
    click(panel, wxID_OK);
    EXPECT_FALSE(m_task->isAnswered());
}

// searchDirectory is the directory combo's text, and addToSearchList is true only when the box is
// ticked and that text is not empty. An emptied directory therefore gives false and an empty
// string.
TEST_F(PanelTest, OkSendsTheFileAndTheDirectoryOnlyWhenTheBoxIsTicked)
{
    struct Case {
        const char* what;
        bool ticked;
        wxString directory;
        bool addToSearchList;
        std::wstring searchDirectory;
    };
    const Case cases[] = {
        {"ticked, the file's directory", true, "/w/a/b", true, L"/w/a/b"},
        {"ticked, a parent chosen", true, "/w", true, L"/w"},
        {"ticked, the directory emptied", true, "", false, L""},
        {"cleared", false, "/w/a/b", false, L""},
    };
    m_validator->script = {{L"/w/a/b/kernels.c", FakeValidator::VALID}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileSearchPanel* panel = ask(FILE_KIND_SOURCE);
        ASSERT_NE(panel, nullptr);
        type(panel, "/w/a/b/kernels.c");
        // Set after typing, because typing refills the directory combo and would overwrite the
        // chosen value.
        panel->getAddToSearchListCheck()->SetValue(c.ticked);
        panel->getDirectoryCombo()->SetValue(c.directory);
        click(panel, wxID_OK);
        ASSERT_TRUE(m_task->isAnswered());
        const TaskFileSearch::Answer answer = m_task->getAnswer();
        ASSERT_TRUE(answer.validFile);
        EXPECT_EQ(std::wstring(answer.validFile->getPath()), L"/w/a/b/kernels.c");
        EXPECT_EQ(answer.addToSearchList, c.addToSearchList);
        EXPECT_EQ(answer.searchDirectory, c.searchDirectory);
        EXPECT_FALSE(answer.showAssembly);
        // The question is gone, the loading message is back, and the panel takes no more input.
        EXPECT_EQ(m_pane->getState(), PANE_STATE_LOADING);
        ASSERT_EQ(m_pane->getMessageStack()->getItemCount(), 1u);
        EXPECT_TRUE(m_pane->getMessageStack()->isItemShown(0));
        EXPECT_FALSE(m_pane->getFileSearchTask());
        EXPECT_FALSE(panel->IsEnabled());
    }
}

// Skip exists only on the symbol panel, and Show Assembly only on the source panel. Both answer
// with no file and differ only in showAssembly.
TEST_F(PanelTest, SkipAndShowAssemblyAnswerWithoutAFile)
{
    FileSearchPanel* panel = ask(FILE_KIND_SYMBOL);
    click(panel, ID_SKIP);
    EXPECT_TRUE(m_task->isAnswered());
    EXPECT_FALSE(m_task->getAnswer().validFile);
    EXPECT_FALSE(m_task->getAnswer().showAssembly);

    panel = ask(FILE_KIND_SOURCE);
    click(panel, ID_SHOW_ASSEMBLY);
    EXPECT_TRUE(m_task->isAnswered());
    EXPECT_FALSE(m_task->getAnswer().validFile);
    EXPECT_TRUE(m_task->getAnswer().showAssembly);
}

TEST_F(PanelTest, BrowseAsksTheFileChooserAndValidatesItsPath)
{
    m_validator->script = {{L"/w/a/kernels.c", FakeValidator::VALID}};
    std::vector<FileSearchPanel::FileChooserRequest> requests;
    std::wstring answer = L"/w/a/kernels.c";
    // setFileChooser replaces the dialog with this function and returns the chooser it replaced.
    // That chooser is put back at the end, so other tests get the old one.
    const FileSearchPanel::FileChooser previous =
        FileSearchPanel::setFileChooser([&](const FileSearchPanel::FileChooserRequest& request) {
            requests.push_back(request);
            return answer;
        });
    FileSearchPanel* panel = ask(FILE_KIND_SOURCE);
    // A missing file in an existing directory. The chooser starts in that directory, but the file
    // name it is given is the question's kernels.c, not the typed missing.c.
    type(panel, wxString(m_dir.path().wstring()) + "/missing.c");
    // Typing has already caused validations, so counting from here isolates the one Browse causes.
    const int validations = m_validator->calls;
    click(panel, ID_BROWSE);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, getMessage(L"specifyFilePathDialogText"));
    EXPECT_EQ(requests[0].directory, m_dir.path().wstring()); // the typed path's existing directory
    EXPECT_EQ(requests[0].fileName, L"kernels.c");
    // The filter is made of label|pattern pairs: first the question's own file name, then all
    // files.
    EXPECT_EQ(requests[0].filter, L"kernels.c|kernels.c|" + getMessage(L"allFilesText") + L" (*.*)|*.*");
    EXPECT_EQ(requests[0].parent, panel);
    EXPECT_EQ(panel->getPathCombo()->GetValue(), "/w/a/kernels.c");
    EXPECT_EQ(m_validator->calls, validations + 1); // validated once
    EXPECT_TRUE(panel->getOkButton()->IsEnabled());

    answer.clear(); // the user cancelled the dialog: nothing changes
    click(panel, ID_BROWSE);
    EXPECT_EQ(panel->getPathCombo()->GetValue(), "/w/a/kernels.c");
    // An empty answer from the chooser leaves the path as it was and runs no validation.
    EXPECT_EQ(m_validator->calls, validations + 1);
    FileSearchPanel::setFileChooser(previous);
}

// Close only emits the manager's close request for this pane. It neither answers the question nor
// disables the panel. Deleting the pane is what cancels the task and disables the panel.
TEST_F(PanelTest, CloseAsksTheHostToCloseThePaneAndAnswersNothing)
{
    FileSearchPanel* panel = ask(FILE_KIND_BINARY);
    click(panel, ID_CLOSE);
    ASSERT_EQ(m_closeRequested.size(), 1u);
    EXPECT_EQ(m_closeRequested[0], m_pane);
    EXPECT_FALSE(m_task->isAnswered());
    EXPECT_TRUE(panel->IsEnabled());
    // The host closes the pane: that cancels the question.
    m_manager->deletePane(sptr_t<Pane>(m_pane));
    EXPECT_TRUE(m_task->isCanceled());
    EXPECT_FALSE(panel->IsEnabled());
}

// After the cancel the panel is disabled, yet events sent directly still reach its handlers. Those
// handlers must neither validate nor answer, and the pane must stay in message mode.
TEST_F(PanelTest, AfterTheCancelThePanelNoLongerUsesTheFinder)
{
    m_validator->script = {{L"/w/a/kernels.c", FakeValidator::VALID}};
    FileSearchPanel* panel = ask(FILE_KIND_SOURCE);
    m_task->cancel();
    EXPECT_FALSE(panel->IsEnabled());
    const int validations = m_validator->calls;
    type(panel, "/w/a/kernels.c");
    click(panel, wxID_OK);
    EXPECT_EQ(m_validator->calls, validations);
    EXPECT_FALSE(m_task->getAnswer().validFile);
    EXPECT_EQ(m_pane->getState(), PANE_STATE_MESSAGE) << "a late answer changes nothing in the pane";
}

// The box naming the missing file is narrower than a long path: it shows the path's end, where
// the file's name is, not its start. How far the text is scrolled is the toolkit's own state (the
// GTK entry's "scroll-offset"), read through the GObject call the toolkit has loaded.
TEST_F(PanelTest, ALongPathShowsItsEndWithTheFileName)
{
    using ObjectGet = void (*)(void* object, const char* property, ...);
    // g_object_get is looked up at run time among the symbols already loaded, so the test needs no
    // link to GTK. If no such symbol is loaded, the pointer is null and the test stops here.
    const auto objectGet = reinterpret_cast<ObjectGet>(dlsym(RTLD_DEFAULT, "g_object_get"));
    ASSERT_NE(objectGet, nullptr);
    std::wstring path = L"/home/builder";
    // Grown in 26-character steps from 13 characters until it reaches at least 300: 13+12*26=325.
    // Adding /kernels.c makes it 335 characters, far wider than the box.
    while (path.size() < 300)
        path += L"/a-rather-long-folder-name";
    path += L"/kernels.c";
    FileSearchPanel* panel = ask(FILE_KIND_SOURCE, {}, {}, path.c_str());
    ASSERT_NE(panel, nullptr);
    wxTextCtrl* box = panel->getFileNameText();
    EXPECT_EQ(box->GetValue(), path);
    // Scrolled by at least the part of the text that does not fit (less the entry's inner margins).
    int hidden = 0, offset = -1;
    // Waits until the box is on screen with a real width; the 50-pixel floor excludes the size it
    // has before layout. hidden is the text's width minus the box's width, and the entry's scroll
    // offset must reach it.
    const auto scrolledToTheEnd = [&] {
        if (!box->IsShownOnScreen() || box->GetClientSize().x < 50)
            return false;
        hidden = box->GetTextExtent(path).x - box->GetClientSize().x;
        // A variadic GObject call: the property name, a pointer to receive its value, then a null
        // terminator.
        objectGet(box->GetHandle(), "scroll-offset", &offset, nullptr);
        return offset >= hidden;
    };
    EXPECT_TRUE(brisel_test::waitFor(scrolledToTheEnd, 3000))
        << "the end of the path is cut off: scrolled by " << offset << " of " << hidden << " pixels";
    // A path that fit the box would make the check above pass trivially. Requiring more than 1000
    // hidden pixels proves that the path really overflows.
    EXPECT_GT(hidden, 1000) << "the path fits the box: the test shows nothing";
}
