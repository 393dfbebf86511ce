// SPDX-License-Identifier: MIT
#pragma once

#include <cassert>
#include <cstdint>
#include <utility>

#include "geometry/RApi.h"

template <class T>
class RList;

/// A node of an RList ring. It owns its element and deletes it with itself.
template <class T>
class RListNode {
public:
    explicit RListNode(T* e)
        : element(e)
        , next(nullptr)
        , prev(nullptr) {}
    RListNode(const RListNode&) = delete;
    RListNode& operator=(const RListNode&) = delete;
    virtual ~RListNode() { delete element; }

    T* element;
    RListNode* next;
    RListNode* prev;
};

/**
 * A circular doubly linked list that owns a copy of every element and carries a cursor
 * (a current node and its index from the head).
 *
 * Invariants: when empty, head and current are null and index and length are 0; otherwise
 * current is a node of the ring and index its distance from the head. Positions count from
 * 0 at the head. Every accessor, the const operator[] included, may move the cursor, so one
 * list must not be used from two threads at once, even for reading. A reference returned by
 * the list stays valid until that element is removed.
 *
 * After every insert the cursor is at the head; moveTo walks from where the cursor stands,
 * so ascending or descending index loops cost one node per step.
 *
 * version() changes with every operation that adds, removes, reorders or reassigns nodes,
 * so a reader may keep pointers to the nodes and elements while it is unchanged. Changing
 * an element's value through a reference does not count.
 */
template <class T>
class RList {
public:
    RList()
        : head_(nullptr)
        , current_(nullptr)
        , index_(0)
        , length_(0)
        , version_(0) {}

    RList(const RList& other)
        : RList() {
        appendCopies(other);
    }

    virtual ~RList() { empty(); }

    /// Removes every element.
    void empty() {
        if (length_ == 0) {
            return;
        }
        // The list is left empty before the first node goes, then the ring is walked once.
        Node* node = head_;
        const int n = length_;
        head_ = nullptr;
        current_ = nullptr;
        index_ = 0;
        length_ = 0;
        ++version_;
        for (int k = 0; k < n; ++k) {
            Node* next = node->next;
            delete node;
            node = next;
        }
    }

    /// Cursor to the head, index 0. Non-zero if the list is not empty.
    int first() {
        current_ = head_;
        index_ = 0;
        return head_ != nullptr;
    }

    /// Cursor one step forward along the ring. Non-zero unless the cursor is now at the head;
    /// 0 on an empty list, which stays as it is.
    int next() {
        if (length_ == 0) {
            return 0;
        }
        current_ = current_->next;
        index_ = (index_ + 1) % length_;
        return current_ != head_;
    }

    /// Cursor one step back (from the head to the last element). Non-zero unless the cursor
    /// is now at the head; 0 on an empty list, which stays as it is.
    int prev() {
        if (length_ == 0) {
            return 0;
        }
        current_ = current_->prev;
        index_ = index_ == 0 ? length_ - 1 : index_ - 1;
        return current_ != head_;
    }

    /// The current element. Precondition: the list is not empty.
    T& curElement() const {
        assert(current_ != nullptr && "curElement on an empty list");
        return *current_->element;
    }

    /// Cursor to position i modulo the length; nothing on an empty list.
    void moveTo(unsigned i) const {
        if (length_ == 0) {
            return;
        }
        const unsigned r = i % static_cast<unsigned>(length_);
        if (r == 0) {
            current_ = head_;
            index_ = 0;
        } else if (r == static_cast<unsigned>(length_) - 1) {
            current_ = head_->prev;
            index_ = length_ - 1;
        } else {
            const int target = static_cast<int>(r);
            while (index_ < target) {
                current_ = current_->next;
                ++index_;
            }
            while (index_ > target) {
                current_ = current_->prev;
                --index_;
            }
        }
    }

    /// Element at position i modulo the length; the cursor moves there.
    /// Precondition: the list is not empty.
    T& operator()(unsigned i) {
        moveTo(i);
        return curElement();
    }
    /// As operator(): the cursor moves too, which does not count as the list's value.
    /// Precondition: the list is not empty.
    T& operator[](unsigned i) const {
        moveTo(i);
        return curElement();
    }

    /// Appends a copy of e at the end; the cursor does not move. Returns the stored copy.
    T& add(const T& e) { return emplace(e); }

    /// As add(T(args...)), the element made in place from args rather than copied.
    template <class... Args>
    T& emplace(Args&&... args) {
        return append(new Node(new T(std::forward<Args>(args)...)));
    }

    /**
     * Inserts a copy of e: i = 0 puts it first; 0 < i < length gives it position i; other
     * non-negative i are reduced modulo the length (so i = length appends); i = -1 links it
     * before the current element without changing the head. Any other negative i counts as
     * the unsigned position it converts to. Afterwards the cursor is at the head, index 0.
     */
    virtual T& insert(const T& e, int i) {
        if (i != -1 && length_ != 0) {
            moveTo(static_cast<unsigned>(i));
        }
        Node* node = new Node(new T(e));
        ++version_;
        if (length_ != 0) {
            linkBefore(node, current_);
        } else {
            node->next = node;
            node->prev = node;
            head_ = node;
        }
        if (i == 0) {
            head_ = node;
        }
        current_ = head_;
        index_ = 0;
        ++length_;
        return *node->element;
    }

    /**
     * Removes the element at position i, or the current element when i is -1. Positions
     * outside -1 to length - 1 are ignored, as is an empty list. Removing the current
     * element moves the cursor to its successor (index 0 if that is the head); removing an
     * element before the cursor keeps the cursor on its element.
     */
    void remove(int i) {
        if (length_ == 0 || i < -1 || i >= length_) {
            return;
        }
        Node* node = current_;
        if (i != -1) {
            node = head_;
            for (int k = 0; k < i; ++k) {
                node = node->next;
            }
        }
        --length_;
        ++version_;
        if (node == current_) {
            current_ = node->next;
            if (current_ == head_) {
                index_ = 0;
            }
        } else if (i < index_) {
            --index_;
        }
        node->prev->next = node->next;
        node->next->prev = node->prev;
        if (node == head_) {
            head_ = node->next;
        }
        if (length_ == 0) {
            head_ = nullptr;
            current_ = nullptr;
            index_ = 0;
        }
        delete node;
    }
    /// The same operation as remove.
    void removeByIndex(int i) { remove(i); }

    /// Moves the element at from to position to. 1 if done; 0, changing nothing, unless
    /// both lie in 0 to length - 1 and differ. Afterwards the cursor is at the head.
    int move(int from, int to) {
        if (from < 0 || from >= length_ || to < 0 || to >= length_ || from == to) {
            return 0;
        }
        T copy((*this)(static_cast<unsigned>(from)));
        removeByIndex(from);
        insert(copy, to);
        return 1;
    }

    /// Position of the first element equal to e, or -1 (also on an empty list).
    int find(const T& e) const {
        const Node* node = head_;
        for (int k = 0; k < length_; ++k) {
            if (*node->element == e) {
                return k;
            }
            node = node->next;
        }
        return -1;
    }

    /// Calls f(copy of element, data) for each element from the head. The cursor is unused.
    void forEach(void (*f)(T, void*), void* data) {
        const Node* node = head_;
        for (int k = 0; k < length_; ++k) {
            f(*node->element, data);
            node = node->next;
        }
    }

    /// The first element whose copy f accepts (non-zero), or null. The cursor is unused.
    T* firstThat(int (*f)(T, void*), void* data) const {
        const Node* node = head_;
        for (int k = 0; k < length_; ++k) {
            if (f(*node->element, data)) {
                return node->element;
            }
            node = node->next;
        }
        return nullptr;
    }

    /// The number of elements.
    unsigned length() const { return static_cast<unsigned>(length_); }

    /// 1 when both hold equal elements in the same order (lengths compared first).
    int operator==(const RList& other) const {
        if (length_ != other.length_) {
            return 0;
        }
        const Node* a = head_;
        const Node* b = other.head_;
        for (int k = 0; k < length_; ++k) {
            if (!(*a->element == *b->element)) {
                return 0;
            }
            a = a->next;
            b = b->next;
        }
        return 1;
    }
    int operator!=(const RList& other) const { return !(*this == other); }

    /// Replaces the contents by copies of other's elements; cursor at the head.
    /// Assigning a list to itself changes nothing.
    RList& operator=(const RList& other) {
        if (&other == this) {
            return *this;
        }
        while (length_ > 0) {
            remove(0);
        }
        appendCopies(other);
        return *this;
    }

    /**
     * Moves all of other's nodes into this list before position i (-1: before the current
     * element, and the first moved element becomes the head); other ends empty. Nothing is
     * copied. Injecting a list into itself does nothing. The index stays that of the cursor.
     */
    void inject(RList& other, int i) {
        if (&other == this || other.length_ == 0) {
            return;
        }
        if (length_ == 0) {
            takeRing(other);
            return;
        }
        ++version_;
        if (i != -1) {
            moveTo(static_cast<unsigned>(i));
        }
        Node* first = other.head_;
        Node* last = first->prev;
        Node* before = current_->prev;
        before->next = first;
        first->prev = before;
        last->next = current_;
        current_->prev = last;
        length_ += other.length_;
        if (i == -1 || i == 0) {
            head_ = first;
        }
        // Recomputed after every splice: an i at or beyond the length wraps, and a test of i
        // against the index would then leave a stale index.
        recalcIndex();
        other.release();
    }

    /// Moves all of other's nodes to the end of this list; other ends empty and the cursor
    /// does not move. Joining a list to itself does nothing.
    void join(RList& other) {
        if (&other == this || other.length_ == 0) {
            return;
        }
        if (length_ == 0) {
            takeRing(other);
            return;
        }
        ++version_;
        Node* first = other.head_;
        Node* last = first->prev;
        Node* tail = head_->prev;
        tail->next = first;
        first->prev = tail;
        last->next = head_;
        head_->prev = last;
        length_ += other.length_;
        other.release();
    }

    /// join(other); returns this list.
    const RList& operator+=(RList& other) {
        join(other);
        return *this;
    }

    /// The list's structure version: it changes whenever a node is added, removed or
    /// relinked (insert, add, remove, move, assignment, inject, join, empty), never when an
    /// element's value changes.
    std::uint64_t version() const { return version_; }

    /// The head node (null when empty), for walks along next that leave the cursor alone.
    /// A node and its element stay valid until that node is removed.
    const RListNode<T>* headNode() const { return head_; }

    /// Puts the cursor on node, which must be this list's node at position index (from
    /// headNode, while version() is unchanged): the cursor state moveTo(index) would leave.
    /// On an empty list node must be null and index 0, which leaves the list as it is.
    void placeCursor(const RListNode<T>* node, unsigned index) const {
        assert(node != nullptr ? index < static_cast<unsigned>(length_)
                               : index == 0 && length_ == 0);
        current_ = const_cast<Node*>(node);
        index_ = static_cast<int>(index);
    }

private:
    using Node = RListNode<T>;

    void recalcIndex() {
        index_ = 0;
        for (const Node* n = head_; n != current_; n = n->next) {
            ++index_;
        }
    }

    T& append(Node* node) {
        ++version_;
        if (length_ == 0) {
            node->next = node;
            node->prev = node;
            head_ = node;
            current_ = node;
            index_ = 0;
        } else {
            linkBefore(node, head_);
        }
        ++length_;
        return *node->element;
    }

    static void linkBefore(Node* node, Node* at) {
        node->next = at;
        node->prev = at->prev;
        at->prev->next = node;
        at->prev = node;
    }

    void appendCopies(const RList& other) {
        const Node* node = other.head_;
        for (int k = 0; k < other.length_; ++k) {
            add(*node->element);
            node = node->next;
        }
        current_ = head_;
        index_ = 0;
    }

    void takeRing(RList& other) {
        ++version_;
        head_ = other.head_;
        current_ = other.head_;
        index_ = 0;
        length_ = other.length_;
        other.release();
    }

    void release() {
        ++version_;
        head_ = nullptr;
        current_ = nullptr;
        index_ = 0;
        length_ = 0;
    }

    Node* head_;
    mutable Node* current_;
    mutable int index_;
    int length_;
    std::uint64_t version_;
};
