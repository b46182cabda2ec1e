// Collection templates: CArray, CList, CMap and the typed pointer wrappers.
// Indexes out of range throw CInvalidArgException, as the checked class
// library does, rather than reading past the storage.
#pragma once

#include <new>
#include <utility>
#include <vector>

#include "afx.h"

// Provides the array, linked list and hash map templates, plus wrappers that put typed pointers on
// top of untyped collections. The array checks indexes and leaves storage to a vector; the list
// and the map own nodes allocated one by one and hand out their addresses as POSITION values. The
// map finds a bucket with HashKey and then tells entries apart with CompareElements, so keys that
// compare equal must also hash equal. A new key type may need its own version of both helpers.
// Nothing here locks, so sharing a collection between threads needs outside synchronisation.
template <class ARG_KEY>
inline UINT AFXAPI HashKey(ARG_KEY key)
{
    // Pointer and integer keys: the low bits are usually alignment.
    return (UINT)(((DWORD_PTR)key) >> 4);
}
// Multiplies by 33 and adds the next unit, with unsigned wrap-around: "AB" gives 65 * 33 + 66 =
// 2211, which is bucket 1 of 17, while "BA" gives 2243 and bucket 16. Null hashes to 0, as the
// empty string does.
template <>
inline UINT AFXAPI HashKey<LPCWSTR>(LPCWSTR key)
{
    UINT nHash = 0;
    if (key)
        while (*key) nHash = (nHash << 5) + nHash + *key++;
    return nHash;
}
// CMap calls HashKey with its exact ARG_KEY, so passing by reference and by value each need a
// specialisation. Both hash the characters, so the result agrees with that of an LPCWSTR of the
// same text.
template <>
inline UINT AFXAPI HashKey<const CStringW&>(const CStringW& key)
{
    return HashKey<LPCWSTR>(key.GetString());
}
template <>
inline UINT AFXAPI HashKey<CStringW>(CStringW key)
{
    return HashKey<LPCWSTR>(key.GetString());
}
template <>
inline UINT AFXAPI HashKey<LPCSTR>(LPCSTR key)
{
    UINT nHash = 0;
    // The cast keeps bytes above 127 positive where char is signed; sign extension would change
    // the sum.
    if (key)
        while (*key) nHash = (nHash << 5) + nHash + (unsigned char)*key++;
    return nHash;
}

// Uses the element type's own ==, which for raw pointers means the same address. Specialise it
// where equality should mean something else.
template <class TYPE, class ARG_TYPE>
inline BOOL AFXAPI CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2)
{
    return *pElement1 == *pElement2;
}

// ---------------------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    CArray() {}
    INT_PTR GetSize() const { return (INT_PTR)m_data.size(); }
    INT_PTR GetCount() const { return (INT_PTR)m_data.size(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    // Gives -1 for an empty array, so a loop up to and including this bound does not run.
    INT_PTR GetUpperBound() const { return (INT_PTR)m_data.size() - 1; }
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        if (nNewSize < 0) AfxThrowInvalidArgException();
        if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
        // Growing adds value-initialised elements (zero for numbers, null for pointers); shrinking
        // destroys the tail. Either can invalidate pointers from GetData.
        m_data.resize((size_t)nNewSize);
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { m_data.clear(); }
    const TYPE& GetAt(INT_PTR nIndex) const { Check(nIndex); return m_data[(size_t)nIndex]; }
    TYPE& GetAt(INT_PTR nIndex) { Check(nIndex); return m_data[(size_t)nIndex]; }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { Check(nIndex); m_data[(size_t)nIndex] = newElement; }
    const TYPE& ElementAt(INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& ElementAt(INT_PTR nIndex) { return GetAt(nIndex); }
    // Null when empty. Otherwise the pointer holds only until an operation reallocates the
    // storage.
    const TYPE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    TYPE* GetData() { return m_data.empty() ? nullptr : m_data.data(); }
    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement)
    {
        if (nIndex < 0) AfxThrowInvalidArgException();
        // Fills the gap with value-initialised elements: with 3 elements, setting index 5 resizes
        // to 6 and leaves 3 and 4 at their defaults.
        if ((size_t)nIndex >= m_data.size()) m_data.resize((size_t)nIndex + 1);
        m_data[(size_t)nIndex] = newElement;
    }
    INT_PTR Add(ARG_TYPE newElement)
    {
        m_data.push_back(newElement);
        return (INT_PTR)m_data.size() - 1;
    }
    INT_PTR Append(const CArray& src)
    {
        INT_PTR old = GetSize();
        m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        // The old size is also the index of the first element appended.
        return old;
    }
    void Copy(const CArray& src)
    {
        if (this != &src) m_data = src.m_data;
    }
    const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return GetAt(nIndex); }
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0) AfxThrowInvalidArgException();
        // Copied first because newElement may refer to an element of this very array, which the
        // resize or insert below could move.
        TYPE value(newElement);
        // An index past the end pads the array first: inserting one element at 4 into an array of
        // 2 resizes it to 4 and ends with 5.
        if ((size_t)nIndex > m_data.size()) m_data.resize((size_t)nIndex);
        m_data.insert(m_data.begin() + nIndex, (size_t)nCount, value);
    }
    void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray)
    {
        if (!pNewArray || nStartIndex < 0) AfxThrowInvalidArgException();
        // A separate copy lets an array be inserted into itself, since vector insertion must not
        // read from its own range.
        std::vector<TYPE> copy(pNewArray->m_data);
        if ((size_t)nStartIndex > m_data.size()) m_data.resize((size_t)nStartIndex);
        m_data.insert(m_data.begin() + nStartIndex, copy.begin(), copy.end());
    }
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        // The whole range has to exist; it is not cut short. With 5 elements, removing 2 from
        // index 3 is accepted and removing 3 throws.
        if (nIndex < 0 || nCount < 0 || (size_t)(nIndex + nCount) > m_data.size()) AfxThrowInvalidArgException();
        m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
    }

private:
    // Accepts 0 to size - 1, so every index fails on an empty array.
    void Check(INT_PTR nIndex) const
    {
        if (nIndex < 0 || (size_t)nIndex >= m_data.size()) AfxThrowInvalidArgException();
    }
    std::vector<TYPE> m_data;
    INT_PTR m_nGrowBy = 0;
};

// ---------------------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
    };

public:
    explicit CList(INT_PTR nBlockSize = 10) {}
    ~CList() { RemoveAll(); }
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }
    TYPE& GetHead() { if (!m_pHead) AfxThrowInvalidArgException(); return m_pHead->data; }
    const TYPE& GetHead() const { if (!m_pHead) AfxThrowInvalidArgException(); return m_pHead->data; }
    TYPE& GetTail() { if (!m_pTail) AfxThrowInvalidArgException(); return m_pTail->data; }
    const TYPE& GetTail() const { if (!m_pTail) AfxThrowInvalidArgException(); return m_pTail->data; }
    TYPE RemoveHead()
    {
        if (!m_pHead) AfxThrowInvalidArgException();
        // The value is copied out before RemoveAt deletes the node that holds it.
        TYPE value = m_pHead->data;
        RemoveAt((POSITION)m_pHead);
        return value;
    }
    TYPE RemoveTail()
    {
        if (!m_pTail) AfxThrowInvalidArgException();
        TYPE value = m_pTail->data;
        RemoveAt((POSITION)m_pTail);
        return value;
    }
    // On an empty list the position passed on is null, which InsertBefore and InsertAfter take as
    // a request to insert at the head or the tail.
    POSITION AddHead(ARG_TYPE newElement) { return InsertBefore((POSITION)m_pHead, newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return InsertAfter((POSITION)m_pTail, newElement); }
    void AddTail(CList* pNewList)
    {
        for (CNode* n = pNewList->m_pHead; n; n = n->pNext) AddTail(n->data);
    }
    void RemoveAll()
    {
        CNode* n = m_pHead;
        while (n) {
            // The link has to be read before its node is deleted.
            CNode* next = n->pNext;
            delete n;
            n = next;
        }
        m_pHead = m_pTail = nullptr;
        m_nCount = 0;
    }
    POSITION GetHeadPosition() const { return (POSITION)m_pHead; }
    POSITION GetTailPosition() const { return (POSITION)m_pTail; }
    // Returns the element at the position and moves the position on, to null after the last one,
    // so loops run while it is non-null. Passing null throws. To remove the element just returned,
    // keep a copy of the position from before the call.
    TYPE& GetNext(POSITION& rPosition)
    {
        CNode* n = Node(rPosition);
        rPosition = (POSITION)n->pNext;
        return n->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const
    {
        CNode* n = Node(rPosition);
        rPosition = (POSITION)n->pNext;
        return n->data;
    }
    TYPE& GetPrev(POSITION& rPosition)
    {
        CNode* n = Node(rPosition);
        rPosition = (POSITION)n->pPrev;
        return n->data;
    }
    TYPE& GetAt(POSITION position) { return Node(position)->data; }
    const TYPE& GetAt(POSITION position) const { return Node(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { Node(pos)->data = newElement; }
    void RemoveAt(POSITION position)
    {
        // Each conditional below picks the link to rewrite: the neighbour's, or the list's own end
        // pointer if there is no neighbour. Removing A from A, B, C makes m_pHead point to B and
        // clears B's pPrev.
        CNode* n = Node(position);
        (n->pPrev ? n->pPrev->pNext : m_pHead) = n->pNext;
        (n->pNext ? n->pNext->pPrev : m_pTail) = n->pPrev;
        delete n;
        --m_nCount;
    }
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        CNode* at = (CNode*)position;
        // The node is built before any link changes, so a failed allocation or a throwing element
        // copy leaves the list intact.
        CNode* n = new CNode{at, at ? at->pPrev : nullptr, TYPE(newElement)};
        if (!at) {  // empty list or head insertion into an empty list
            n->pPrev = nullptr;
            n->pNext = m_pHead;
            if (m_pHead) m_pHead->pPrev = n; else m_pTail = n;
            m_pHead = n;
        } else {
            (at->pPrev ? at->pPrev->pNext : m_pHead) = n;
            // Comes last because the line above still needs the old predecessor. Inserting B
            // before C in A, C first points A at B, then C back at B.
            at->pPrev = n;
        }
        ++m_nCount;
        return (POSITION)n;
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        CNode* at = (CNode*)position;
        CNode* n = new CNode{nullptr, at, TYPE(newElement)};
        // Without a position the element goes to the tail, which in an empty list is the head as
        // well.
        if (!at) {
            n->pPrev = m_pTail;
            if (m_pTail) m_pTail->pNext = n; else m_pHead = n;
            m_pTail = n;
        } else {
            n->pNext = at->pNext;
            (at->pNext ? at->pNext->pPrev : m_pTail) = n;
            // Has to follow the two lines above, which still read the old successor.
            at->pNext = n;
        }
        ++m_nCount;
        return (POSITION)n;
    }
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = NULL) const
    {
        // The search begins after startAfter, so passing the previous hit finds duplicates: in 5,
        // 7, 5 a search for 5 returns the first node, then the third, then NULL.
        CNode* n = startAfter ? ((CNode*)startAfter)->pNext : m_pHead;
        for (; n; n = n->pNext)
            if (CompareElements<TYPE, TYPE>(&n->data, &searchValue)) return (POSITION)n;
        return NULL;
    }
    POSITION FindIndex(INT_PTR nIndex) const
    {
        // A bad index gives NULL here instead of throwing. Otherwise the walk starts at the head,
        // so the cost grows with the index.
        if (nIndex < 0 || nIndex >= m_nCount) return NULL;
        CNode* n = m_pHead;
        while (nIndex--) n = n->pNext;
        return (POSITION)n;
    }

private:
    // Can recognise only a null position. The caller must make sure that any other one belongs to
    // this list and that its element has not been removed.
    static CNode* Node(POSITION p)
    {
        if (!p) AfxThrowInvalidArgException();
        return (CNode*)p;
    }
    CNode* m_pHead = nullptr;
    CNode* m_pTail = nullptr;
    INT_PTR m_nCount = 0;
};

// ---------------------------------------------------------------------------

// A hash table of nHashSize buckets (17 by default); a position walks the
// buckets in order and each bucket from its newest entry.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
public:
    // CTypedPtrMap reads these names to learn the map's parameter types.
    typedef KEY BASE_KEY;
    typedef ARG_KEY BASE_ARG_KEY;
    typedef VALUE BASE_VALUE;
    typedef ARG_VALUE BASE_ARG_VALUE;

    struct CPair {
        // Constant because the key decides the bucket; a changed key could no longer be found.
        const KEY key;
        VALUE value;

    protected:
        // value() zeroes numbers and pointers, so a key added through operator[] starts from a
        // defined value.
        CPair(ARG_KEY keyval) : key(keyval), value() {}
    };

private:
    // The entry as stored. Callers see only its CPair part, and nHashValue holds the bucket index,
    // not the full hash, so that a walk can go on from an entry alone.
    struct CAssoc : CPair {
        CAssoc(ARG_KEY k) : CPair(k) {}
        CAssoc* pNext = nullptr;
        UINT nHashValue = 0;
    };

public:
    explicit CMap(INT_PTR nBlockSize = 10) {}
    ~CMap() { RemoveAll(); }
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }
    UINT GetHashTableSize() const { return m_nHashTableSize; }
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE)
    {
        if (hashSize == 0) AfxThrowInvalidArgException();
        // With entries present the call changes nothing, since they are filed under the old bucket
        // count. Without bAllocNow the table stays empty until the first insertion.
        if (m_nCount == 0) {
            m_table.clear();
            m_nHashTableSize = hashSize;
            if (bAllocNow) m_table.assign(hashSize, nullptr);
        }
    }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        UINT nHash;
        CAssoc* a = GetAssocAt(key, nHash);
        // On a miss rValue keeps what the caller had in it.
        if (!a) return FALSE;
        rValue = a->value;
        return TRUE;
    }
    const CPair* PLookup(ARG_KEY key) const
    {
        UINT nHash;
        return GetAssocAt(key, nHash);
    }
    CPair* PLookup(ARG_KEY key)
    {
        UINT nHash;
        return GetAssocAt(key, nHash);
    }
    // Inserts the key when it is missing, so use Lookup or PLookup for a pure test. Entries never
    // move, and the reference stays good until its key is removed.
    VALUE& operator[](ARG_KEY key)
    {
        UINT nHash;
        CAssoc* a = GetAssocAt(key, nHash);
        if (!a) {
            // nHash is still right after this allocation, because it was computed from
            // m_nHashTableSize and not from the length of the table.
            if (m_table.empty()) m_table.assign(m_nHashTableSize, nullptr);
            a = new CAssoc(key);
            a->nHashValue = nHash;
            a->pNext = m_table[nHash];
            m_table[nHash] = a;
            ++m_nCount;
        }
        return a->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(ARG_KEY key)
    {
        if (m_table.empty()) return FALSE;
        UINT nHash = HashKey<ARG_KEY>(key) % m_nHashTableSize;
        // Walks the links instead of the entries, so one assignment unlinks the first entry of a
        // bucket and a later one alike.
        for (CAssoc** pp = &m_table[nHash]; *pp; pp = &(*pp)->pNext) {
            if (CompareElements(&(*pp)->key, &key)) {
                CAssoc* a = *pp;
                *pp = a->pNext;
                delete a;
                --m_nCount;
                return TRUE;
            }
        }
        return FALSE;
    }
    void RemoveAll()
    {
        for (CAssoc*& head : m_table) {
            while (head) {
                CAssoc* next = head->pNext;
                delete head;
                head = next;
            }
        }
        // Drops the bucket array but keeps m_nHashTableSize, so the next insertion allocates the
        // same number of buckets.
        m_table.clear();
        m_nCount = 0;
    }
    POSITION GetStartPosition() const { return m_nCount == 0 ? NULL : (POSITION)FirstFrom(0); }
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        CAssoc* a = (CAssoc*)rNextPosition;
        if (!a) AfxThrowInvalidArgException();
        rKey = a->key;
        rValue = a->value;
        // The position moves on before the caller sees the entry, so the key just returned may be
        // removed during a walk. Removing the entry the position now points to would leave it
        // dangling.
        rNextPosition = (POSITION)(a->pNext ? a->pNext : FirstFrom(a->nHashValue + 1));
    }
    const CPair* PGetFirstAssoc() const { return FirstFrom(0); }
    const CPair* PGetNextAssoc(const CPair* pAssocRet) const
    {
        // The cast relies on the pair having come from a map of this type, where each pair is part
        // of a CAssoc.
        const CAssoc* a = static_cast<const CAssoc*>(pAssocRet);
        if (!a) return nullptr;
        return a->pNext ? a->pNext : FirstFrom(a->nHashValue + 1);
    }

private:
    // Returns the first entry at or after the given bucket. A bucket past the end, or a table not
    // yet allocated, gives null and so ends a walk.
    CAssoc* FirstFrom(UINT bucket) const
    {
        for (UINT i = bucket; i < m_table.size(); ++i)
            if (m_table[i]) return m_table[i];
        return nullptr;
    }
    CAssoc* GetAssocAt(ARG_KEY key, UINT& nHash) const
    {
        // Set before the early return because operator[] needs the bucket on a miss too, even when
        // there is no table yet.
        nHash = HashKey<ARG_KEY>(key) % m_nHashTableSize;
        if (m_table.empty()) return nullptr;
        for (CAssoc* a = m_table[nHash]; a; a = a->pNext)
            if (CompareElements(&a->key, &key)) return a;
        return nullptr;
    }
    // Either empty or exactly m_nHashTableSize long, which keeps every computed bucket in range.
    // It does not grow with the count, so call InitHashTable before filling a large map.
    std::vector<CAssoc*> m_table;
    UINT m_nHashTableSize = 17;
    INT_PTR m_nCount = 0;
};

// CString keys compare by value with both CString and LPCWSTR arguments.
template <>
inline BOOL AFXAPI CompareElements<CStringW, LPCWSTR>(const CStringW* pElement1, const LPCWSTR* pElement2)
{
    return pElement1->Compare(*pElement2) == 0;
}

// ---------------------------------------------------------------------------
// Typed pointer wrappers over the void*/CObject* collections.

template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
public:
    TYPE GetAt(INT_PTR nIndex) const { return (TYPE)BASE_CLASS::GetAt(nIndex); }
    TYPE& ElementAt(INT_PTR nIndex) { return (TYPE&)BASE_CLASS::ElementAt(nIndex); }
    void SetAt(INT_PTR nIndex, TYPE ptr) { BASE_CLASS::SetAt(nIndex, ptr); }
    void SetAtGrow(INT_PTR nIndex, TYPE newElement) { BASE_CLASS::SetAtGrow(nIndex, newElement); }
    INT_PTR Add(TYPE newElement) { return BASE_CLASS::Add(newElement); }
    void InsertAt(INT_PTR nIndex, TYPE newElement, INT_PTR nCount = 1)
    {
        BASE_CLASS::InsertAt(nIndex, newElement, nCount);
    }
    TYPE operator[](INT_PTR nIndex) const { return (TYPE)BASE_CLASS::operator[](nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return (TYPE&)BASE_CLASS::operator[](nIndex); }
};

template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS {
public:
    explicit CTypedPtrList(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}
    TYPE& GetHead() { return (TYPE&)BASE_CLASS::GetHead(); }
    TYPE& GetTail() { return (TYPE&)BASE_CLASS::GetTail(); }
    TYPE RemoveHead() { return (TYPE)BASE_CLASS::RemoveHead(); }
    TYPE RemoveTail() { return (TYPE)BASE_CLASS::RemoveTail(); }
    POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(newElement); }
    POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(newElement); }
    TYPE& GetNext(POSITION& rPosition) { return (TYPE&)BASE_CLASS::GetNext(rPosition); }
    TYPE& GetPrev(POSITION& rPosition) { return (TYPE&)BASE_CLASS::GetPrev(rPosition); }
    TYPE& GetAt(POSITION position) { return (TYPE&)BASE_CLASS::GetAt(position); }
    void SetAt(POSITION pos, TYPE newElement) { BASE_CLASS::SetAt(pos, newElement); }
};

template <class BASE_CLASS, class KEY, class VALUE>
class CTypedPtrMap : public BASE_CLASS {
public:
    explicit CTypedPtrMap(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}
    BOOL Lookup(typename BASE_CLASS::BASE_ARG_KEY key, VALUE& rValue) const
    {
        // The base writes its own value type, so the result lands in a local first and is cast
        // only on a hit.
        typename BASE_CLASS::BASE_VALUE v;
        if (!BASE_CLASS::Lookup(key, v)) return FALSE;
        rValue = (VALUE)v;
        return TRUE;
    }
    // Like the base operator, this gives access to the stored slot, so assigning through it
    // changes the map.
    VALUE& operator[](typename BASE_CLASS::BASE_ARG_KEY key) { return (VALUE&)BASE_CLASS::operator[](key); }
    void SetAt(KEY key, VALUE newValue) { BASE_CLASS::SetAt(key, newValue); }
    BOOL RemoveKey(KEY key) { return BASE_CLASS::RemoveKey(key); }
    void GetNextAssoc(POSITION& rPosition, KEY& rKey, VALUE& rValue) const
    {
        typename BASE_CLASS::BASE_KEY k;
        typename BASE_CLASS::BASE_VALUE v;
        BASE_CLASS::GetNextAssoc(rPosition, k, v);
        rKey = (KEY)k;
        rValue = (VALUE)v;
    }
};
