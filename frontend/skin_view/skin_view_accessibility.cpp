// The skin view's items for assistive technologies: rebuilt after every layout, pressed through
// the same handlers as a click, and guarded so that an item of an older layout never acts on
// changed content.

#include <atk/atk.h>

#include <algorithm>

#include "frontend/skin_view/skin_accessible.h"
#include "frontend/skin_view/skin_view.h"
#include "platform/text/utf8.h"

namespace tolvane::frontend {

// Drops the one reference the item holds. The object lives on if something else still holds it,
// which is why the closures made in addAccessibleItem check for a dead view or an older layout
// themselves.
TolvaneSkinView::AccessibleItem::~AccessibleItem() {
  if (object != nullptr) {
    g_object_unref(object);
  }
}

namespace {

// Written as a negation so that a NaN size counts as empty too.
bool EmptyRect(const PointRect& rect) {
  return !(rect.width > 0 && rect.height > 0);
}

// Rectangles that only touch count as disjoint: {0,0,10,10} with {5,5,10,10} gives {5,5,5,5}, but
// with {10,0,5,5} it gives the empty rectangle.
PointRect Intersection(const PointRect& a, const PointRect& b) {
  const double x0 = std::max(a.x, b.x);
  const double y0 = std::max(a.y, b.y);
  const double x1 = std::min(a.x + a.width, b.x + b.width);
  const double y1 = std::min(a.y + a.height, b.y + b.height);
  if (x1 <= x0 || y1 <= y0) {
    return {};
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

// Keeps the bare pointer without taking a reference, so the parent must stay alive until another
// one is set here.
void TolvaneSkinView::setAccessibleParent(AtkObject* parent) {
  accessibleParent_ = parent;
  for (const auto& item : accessibleItems_) {
    atk_object_set_parent(item->object, parent);
  }
}

std::size_t TolvaneSkinView::accessibleChildCount() const {
  return backgroundOnly_ ? 0 : accessibleItems_.size();
}

// The returned object is borrowed: the item keeps the reference, and the next
// updateAccessibleItems gives it up.
AtkObject* TolvaneSkinView::accessibleChild(std::size_t index) const {
  return index < accessibleChildCount() ? accessibleItems_[index]->object : nullptr;
}

std::vector<AtkObject*> TolvaneSkinView::accessibleVisibleChildren() const {
  std::vector<AtkObject*> visible;
  for (std::size_t i = 0; i < accessibleChildCount(); ++i) {
    const AccessibleItem& item = *accessibleItems_[i];
    // Passing the current revision leaves only host visibility and clipping to decide, so an item
    // scrolled wholly out of view is left out.
    if (!EmptyRect(accessibleFrameForRect(item.rect, revision_))) {
      visible.push_back(item.object);
    }
  }
  return visible;
}

// Clips a rectangle in view coordinates to the visible part, then moves it by the host's content
// origin. With {0,90,50,20}, a visible {0,0,100,100} and origin (300,400) the answer is
// {300,490,50,10}.
PointRect TolvaneSkinView::accessibleFrameForRect(const PointRect& rect,
                                                  std::uint64_t revision) const {
  if (backgroundOnly_ || revision != revision_ || !hostVisible()) {
    return {};
  }
  const PointRect visible = host_.visibleRect
                                ? host_.visibleRect()
                                : PointRect{0, 0, layoutSize_.width, layoutSize_.height};
  const PointRect shown = Intersection(rect, visible);
  if (EmptyRect(shown)) {
    return {};
  }
  const PointLocation origin = host_.contentOrigin ? host_.contentOrigin() : PointLocation{};
  return {origin.x + shown.x, origin.y + shown.y, shown.width, shown.height};
}

// True means that a handler was called; a stale revision, a hidden host, a missing handler or a
// page that does not exist gives false.
bool TolvaneSkinView::performAccessibleItem(std::int64_t index, std::uint64_t revision) {
  if (backgroundOnly_ || revision != revision_ || !hostVisible()) {
    return false;
  }
  if (index >= 0 && static_cast<std::size_t>(index) < rects_.size() && selectionHandler_) {
    // Scrolling reads rects_, so it comes before the handler, which may lead to new content;
    // nothing of this layout is used afterwards.
    if (host_.scrollRectToVisible) {
      host_.scrollRectToVisible(rects_[index]);
    }
    selectionHandler_(static_cast<std::size_t>(index), revision);
    return true;
  }
  if (index == kNextPageItem && hasNextPage_ && pageHandler_) {
    pageHandler_(false, revision);
    return true;
  }
  if (index == kPreviousPageItem && pageIndex_ > 0 && pageHandler_) {
    pageHandler_(true, revision);
    return true;
  }
  return false;
}

PointRect TolvaneSkinView::itemRect(std::int64_t index) const {
  if (index == kNextPageItem) {
    return nextRect_;
  }
  if (index == kPreviousPageItem) {
    return previousRect_;
  }
  return index >= 0 ? candidateRectAtIndex(static_cast<std::size_t>(index)) : PointRect{};
}

void TolvaneSkinView::updateAccessibleItems() {
  if (accessibleParent_ != nullptr) {
    // Removal runs from the last index down, so each index announced still fits the children that
    // remain: three items go as 2, 1, 0. The objects are released by the clear below, after the
    // signals that carry them.
    for (std::size_t i = accessibleItems_.size(); i-- > 0;) {
      g_signal_emit_by_name(accessibleParent_, "children-changed::remove", static_cast<guint>(i),
                            accessibleItems_[i]->object);
    }
  }
  accessibleItems_.clear();
  if (backgroundOnly_ || layout_ == nullptr) {
    return;
  }
  if (!raw_.empty()) {
    addAccessibleItem(raw_, kStaticTextItem, true, rawRect_);
  }
  if (!placeholder_.empty()) {
    addAccessibleItem(placeholder_, kStaticTextItem, true, placeholderRect_);
  }
  for (std::size_t i = 0; i < rects_.size(); ++i) {
    addAccessibleItem(accessibleCandidateName(i), static_cast<std::int64_t>(i), true, rects_[i]);
  }
  // With more than one page both buttons are listed, the unusable one as disabled; with a single
  // page neither is.
  if (pageIndex_ > 0 || hasNextPage_) {
    addAccessibleItem(u"上一页", kPreviousPageItem, pageIndex_ > 0, previousRect_);
    addAccessibleItem(u"下一页", kNextPageItem, hasNextPage_, nextRect_);
  }
  if (accessibleParent_ != nullptr) {
    // Announced only when the list is complete, so a listener that asks for a child by index at
    // once finds it.
    for (std::size_t i = 0; i < accessibleItems_.size(); ++i) {
      g_signal_emit_by_name(accessibleParent_, "children-changed::add", static_cast<guint>(i),
                            accessibleItems_[i]->object);
    }
    g_signal_emit_by_name(accessibleParent_, "visible-data-changed");
  }
}

// The label, the annotation after a comma, and first whether it is the highlighted one.
std::u16string TolvaneSkinView::accessibleCandidateName(std::size_t index) const {
  std::u16string name = label(texts_[index], index);
  if (index < candidateAnnotations_.size() && !candidateAnnotations_[index].empty()) {
    name += u"，" + candidateAnnotations_[index];
  }
  return index == highlighted_ ? u"当前候选，" + name : name;
}

// An item of this layout: its frame and press answer nothing once the view is gone or laid out
// for other content.
void TolvaneSkinView::addAccessibleItem(const std::u16string& name, std::int64_t index,
                                        bool enabled, const PointRect& rect) {
  // These are copied into the closures to record which layout the item belongs to. The weak
  // pointer has to be tested before any member is read, because `this` may already be gone.
  const std::uint64_t generation = accessibilityGeneration_;
  const std::uint64_t revision = revision_;
  const std::weak_ptr<bool> alive = alive_;
  SkinAccessibleDescription description;
  description.name = platform::Utf8String(name);
  description.button = index != kStaticTextItem;
  description.enabled = enabled;
  description.frame = [this, alive, generation, revision, rect] {
    if (alive.expired() || accessibilityGeneration_ != generation) {
      return PointRect{};  // an item of an older layout
    }
    return accessibleFrameForRect(rect, revision);
  };
  if (description.button) {
    description.press = [this, alive, generation, revision, rect, index] {
      // Looser than the frame check: only new content refuses at once, while a new layout of the
      // same content goes on to the comparison of places below.
      if (alive.expired() || revision_ != revision) {
        return false;
      }
      if (accessibilityGeneration_ != generation) {
        // Laid out again for the same content: press only what still sits in the same place.
        const PointRect now = itemRect(index);
        // A candidate whose rectangle is unchanged can still be pressed; one that moved by even a
        // point, or has no place now, is refused.
        if (EmptyRect(now) || !(now == rect)) {
          return false;
        }
      }
      return performAccessibleItem(index, revision);
    };
  }
  auto item = std::make_unique<AccessibleItem>();
  item->object = TLNewSkinAccessible(std::move(description), accessibleParent_);
  item->index = index;
  item->rect = rect;
  accessibleItems_.push_back(std::move(item));
}

}  // namespace tolvane::frontend
