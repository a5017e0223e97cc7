// The editor's popup menu on X11: an override-redirect window at the pointer, drawn with the raster
// kit, with the pointer and keyboard grabbed while it is open.
#include <algorithm>

#include "wdl/IPlug/IGraphicsLinux.h"
#include "wdl/lice/lice.h"
#include "wdl/lice/lice_text.h"

namespace {
constexpr int kPadX = 6;
// Reserved on each row, ticked or not, so that the texts line up: a tick spans x 6 to 15 and the
// text starts at 19.
constexpr int kCheckWidth = 18;
constexpr int kBorder = 1;
const LICE_pixel kBackground = LICE_RGBA(240, 240, 240, 255);
const LICE_pixel kHighlight = LICE_RGBA(60, 100, 180, 255);
const LICE_pixel kFrame = LICE_RGBA(90, 90, 90, 255);
const LICE_pixel kText = LICE_RGBA(0, 0, 0, 255);
const LICE_pixel kTextHighlighted = LICE_RGBA(255, 255, 255, 255);

LICE_Font MenuFont() {
  LICE_Font f;
  f.family = "Arial";
  f.pixelSize = 13;
  return f;
}
}  // namespace

// One showing of the menu: its window, what is highlighted, and how it ended.
class X11PopupMenu::Window : public WindowListener {
 public:
  Window(const std::vector<Item>& items, bool buttonHeld) : mItems(items), mButtonHeld(buttonHeld) {}

  // Lays out and opens at the pointer (screen coordinates), kept on screen.
  bool Open(WindowSystem& system, int pointerX, int pointerY) {
    const LICE_Font font = MenuFont();
    int textW = 0;
    for (const Item& it : mItems)
      textW = std::max(textW, LICE_MeasureText(font, linux_editor::DrawableText(it.text.c_str()).c_str()));
    // A widest text of 100 pixels gives 18 + 100 + 12 + 2 = 132, unless kMinWidth is larger.
    mW = std::max(kMinWidth, kCheckWidth + textW + 2 * kPadX + 2 * kBorder);
    mH = int(mItems.size()) * kItemHeight + 2 * kBorder;
    int sw = 0, sh = 0;
    system.ScreenSize(&sw, &sh);
    // One pixel off the pointer, so that the release of the opening click lands outside.
    int x = pointerX + 1, y = pointerY + 1;
    // Past the right edge the menu flips to the pointer's left. With a width of 132, a screen of
    // 1920 and the pointer at 1900, x becomes 1767 and the last column is 1898, still clear of the
    // pointer.
    if (x + mW > sw) x = std::max(0, pointerX - mW - 1);
    // Vertically the menu slides up instead of flipping; a menu taller than the screen starts at
    // 0, so its first items stay visible.
    if (y + mH > sh) y = std::max(0, sh - mH);
    mWindow = system.CreateWindow(PlatformWindow::kPopup, 0, x, y, mW, mH, "", this);
    if (!mWindow) return false;
    mBitmap = std::make_unique<LICE_SysBitmap>(mW, mH);
    mWindow->Show();
    // X refuses a grab on a window that is not viewable, so this follows Show. A refusal is not
    // fatal: mGrabbed stays false and the nested loop calls Retry.
    mGrabbed = mWindow->Grab();
    Paint();
    return true;
  }

  void Close() {
    if (mWindow && mGrabbed) mWindow->Ungrab();
    mWindow.reset();
  }

  bool Done() const { return mDone; }
  int Answer() const { return mAnswer; }
  bool Grabbed() const { return mGrabbed; }
  void Retry() {
    if (mWindow && !mGrabbed) mGrabbed = mWindow->Grab();
  }

  void OnWindowEvent(const WindowEvent& e) override {
    switch (e.kind) {
      case WindowEvent::kExpose:
        Paint();
        break;
      case WindowEvent::kMotion:
        SetHighlight(ItemAt(e.x, e.y));
        break;
      case WindowEvent::kButtonPress:
        // X reports wheel steps as buttons 4 and up; scrolling must neither dismiss the menu nor
        // choose an item.
        if (e.button > 3) break;  // wheel
        // The grab also brings in presses made outside the window, with coordinates below 0 or
        // beyond its size.
        if (!Inside(e.x, e.y)) {
          Finish(0);  // a click outside dismisses
        } else {
          mPressedInside = true;
          SetHighlight(ItemAt(e.x, e.y));
        }
        break;
      case WindowEvent::kButtonRelease: {
        if (e.button > 3) break;
        const int item = ItemAt(e.x, e.y);
        if (mButtonHeld) {
          // The release of the press that opened the menu: over an item it chooses (a drag to
          // it); elsewhere the menu stays open for a click.
          mButtonHeld = false;
          if (item >= 0) Finish(item + 1);
        } else if (mPressedInside && item >= 0) {
          // The item under the release counts, not the one pressed, so a press on one row can be
          // dragged to another before letting go.
          Finish(item + 1);
        }
        mPressedInside = false;
        break;
      }
      case WindowEvent::kKeyPress:
        Key(e.keysym);
        break;
      case WindowEvent::kDestroyed:
        // Without this the nested loop would go on waiting for an answer from a window that is
        // gone.
        Finish(0);
        break;
      default:
        break;
    }
  }

  void Key(unsigned long keysym) {
    const int n = int(mItems.size());
    if (keysym == kKeyEscape) {
      Finish(0);
    } else if (keysym == kKeyReturn || keysym == kKeyKPEnter) {
      // With nothing highlighted, Return leaves the menu open.
      if (mHighlight >= 0) Finish(mHighlight + 1);
    } else if (keysym == kKeyDown && n > 0) {
      // With three items, Down goes from none to 0 and from 2 back to 0; Up goes from none or 0 to
      // 2.
      SetHighlight(mHighlight < 0 ? 0 : (mHighlight + 1) % n);
    } else if (keysym == kKeyUp && n > 0) {
      SetHighlight(mHighlight <= 0 ? n - 1 : mHighlight - 1);
    }
  }

  void Finish(int answer) {
    // The first answer stands: a destroy event that follows a choice cannot turn it into 0.
    if (mDone) return;
    mDone = true;
    mAnswer = answer;
  }

 private:
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < mW && y < mH; }
  int ItemAt(int x, int y) const {
    if (!Inside(x, y)) return -1;
    const int i = (y - kBorder) / kItemHeight;
    // The y test is needed because integer division rounds towards zero: y = 0 on the top border
    // would otherwise count as item 0. On the bottom border i equals the item count and is
    // refused.
    return (y >= kBorder && i >= 0 && i < int(mItems.size())) ? i : -1;
  }
  void SetHighlight(int i) {
    // Motion within one row changes nothing, so it costs no repaint.
    if (i == mHighlight) return;
    mHighlight = i;
    Paint();
  }
  void Paint() {
    // Events can ask for a repaint before Open has made the bitmap; those are dropped, and Open
    // paints once itself.
    if (!mWindow || !mBitmap) return;
    LICE_IBitmap* b = mBitmap.get();
    // The whole bitmap takes the frame colour first; the fill that follows leaves a rim of kBorder
    // pixels as the frame.
    LICE_Clear(b, kFrame);
    LICE_FillRect(b, kBorder, kBorder, mW - 2 * kBorder, mH - 2 * kBorder, kBackground, 1.0f,
                  LICE_BLIT_MODE_COPY);
    const LICE_Font font = MenuFont();
    for (int i = 0; i < int(mItems.size()); ++i) {
      const int top = kBorder + i * kItemHeight;
      const bool lit = i == mHighlight;
      if (lit)
        LICE_FillRect(b, kBorder, top, mW - 2 * kBorder, kItemHeight, kHighlight, 1.0f, LICE_BLIT_MODE_COPY);
      const LICE_pixel ink = lit ? kTextHighlighted : kText;
      if (mItems[size_t(i)].checked) {
        // A tick: two strokes in the check column.
        const float cx = float(kBorder + 5), cy = float(top + kItemHeight / 2);
        LICE_Line(b, cx, cy, cx + 3, cy + 4, ink, 1.0f, LICE_BLIT_MODE_COPY, true);
        LICE_Line(b, cx + 3, cy + 4, cx + 9, cy - 5, ink, 1.0f, LICE_BLIT_MODE_COPY, true);
        // Repeats the short stroke one pixel to the right to thicken it.
        LICE_Line(b, cx + 1, cy, cx + 4, cy + 4, ink, 1.0f, LICE_BLIT_MODE_COPY, true);
      }
      LICE_DrawText(b, linux_editor::DrawableText(mItems[size_t(i)].text.c_str()).c_str(),
                    kBorder + kCheckWidth, top + 3, mW - kCheckWidth - 2 * kBorder - kPadX, kItemHeight - 3,
                    font, ink, LICE_TEXT_ALIGN_LEFT);
    }
    mWindow->Put(b->getBits(), b->getRowSpan(), 0, 0, mW, mH);
  }

  // Refers to the menu's own list, which must not change while the window is open; Show clears it
  // only after Close.
  const std::vector<Item>& mItems;
  bool mButtonHeld;
  bool mPressedInside = false;
  bool mGrabbed = false;
  bool mDone = false;
  // The item's index plus one, so that 0 can mean that nothing was chosen.
  int mAnswer = 0;
  int mHighlight = -1;
  int mW = 0, mH = 0;
  std::unique_ptr<PlatformWindow> mWindow;
  std::unique_ptr<LICE_SysBitmap> mBitmap;
};

X11PopupMenu::X11PopupMenu(IGraphicsLinux* editor) : mEditor(editor) {}

X11PopupMenu::~X11PopupMenu() = default;

void X11PopupMenu::AddMenuItem(WDL_String& text, bool checked) {
  mItems.push_back(Item{text.Get(), checked});
}

void X11PopupMenu::ClearMenu() { mItems.clear(); }

int X11PopupMenu::Show(void*) {
  WindowSystem* system = mEditor ? mEditor->GetWindowSystem() : nullptr;
  if (!system || mItems.empty() || !mEditor->GetPlatformWindow()) {
    ClearMenu();
    return 0;
  }
  int px = 0, py = 0;
  unsigned state = 0;
  system->QueryPointer(&px, &py, &state);
  Window window(mItems, (state & (kWindowButton1 | kWindowButton2 | kWindowButton3)) != 0);
  int answer = 0;
  if (window.Open(*system, px, py)) {
    int tries = 0;
    mEditor->BeginModal();
    mEditor->BeginMenu();
    mEditor->RunNestedLoop([&] {
      // The server may refuse the grab for a moment (another client's grab ending): retry.
      if (!window.Grabbed() && tries++ < 20) window.Retry();
      // The host hid the editor's window: the menu ends unchosen and lets go of its grabs.
      if (mEditor->MenuMustEnd()) window.Finish(0);
      return window.Done();
    });
    mEditor->EndMenu();
    mEditor->EndModal();
    answer = window.Answer();
    window.Close();
    system->Flush();
  }
  ClearMenu();
  mEditor->NoteMenuClosed();
  return answer;
}
