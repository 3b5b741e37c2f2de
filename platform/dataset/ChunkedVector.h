#pragma once
// A sequence of small values with cheap inserts and erases at any position: the elements live in
// chunks of a few hundred, so an insert in the middle of 65,000 elements moves a few hundred, not
// thousands. Indexing finds the chunk by binary search over the chunk starts (cached for walks).
#include <algorithm>
#include <vector>

namespace platform {

template <typename T>
class ChunkedVector {
public:
    int size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    T operator[](int i) const
    {
        const int k = chunkOf(i);
        return m_chunks[size_t(k)][size_t(i - m_starts[size_t(k)])];
    }

    void insert(int i, T value)
    {
        if (m_chunks.empty()) {
            m_chunks.emplace_back();
            m_starts.push_back(0);
        }
        const int k = i == m_size ? int(m_chunks.size()) - 1 : chunkOf(i);
        auto &chunk = m_chunks[size_t(k)];
        chunk.insert(chunk.begin() + (i - m_starts[size_t(k)]), value);
        ++m_size;
        for (size_t j = size_t(k) + 1; j < m_starts.size(); ++j)
            ++m_starts[j];
        if (chunk.size() > 2 * kChunk) {
            std::vector<T> tail(chunk.begin() + kChunk, chunk.end());
            chunk.resize(kChunk);
            m_chunks.insert(m_chunks.begin() + k + 1, std::move(tail));
            m_starts.insert(m_starts.begin() + k + 1, m_starts[size_t(k)] + int(kChunk));
        }
    }

    void push_back(T value) { insert(m_size, value); }

    void erase(int i)
    {
        const int k = chunkOf(i);
        auto &chunk = m_chunks[size_t(k)];
        chunk.erase(chunk.begin() + (i - m_starts[size_t(k)]));
        --m_size;
        for (size_t j = size_t(k) + 1; j < m_starts.size(); ++j)
            --m_starts[j];
        if (chunk.empty()) {
            m_chunks.erase(m_chunks.begin() + k);
            m_starts.erase(m_starts.begin() + k);
            m_lastChunk = 0;
        }
    }

    void clear()
    {
        m_chunks.clear();
        m_starts.clear();
        m_size = 0;
        m_lastChunk = 0;
    }

    std::vector<T> toVector() const
    {
        std::vector<T> all;
        all.reserve(size_t(m_size));
        for (const auto &chunk : m_chunks)
            all.insert(all.end(), chunk.begin(), chunk.end());
        return all;
    }

    void assign(const std::vector<T> &values)
    {
        clear();
        for (size_t i = 0; i < values.size(); i += kChunk) {
            m_starts.push_back(int(i));
            m_chunks.emplace_back(values.begin() + i, values.begin() + std::min(values.size(), i + kChunk));
        }
        m_size = int(values.size());
    }

    // First position whose element is not less than value / greater than value.
    template <typename Less>
    int lowerBound(const T &value, Less less) const
    {
        return bound([&](const T &e) { return less(e, value); });
    }
    template <typename Less>
    int upperBound(const T &value, Less less) const
    {
        return bound([&](const T &e) { return !less(value, e); });
    }

private:
    static constexpr size_t kChunk = 256;

    int chunkOf(int i) const
    {
        const size_t k = size_t(m_lastChunk);
        if (k < m_chunks.size() && i >= m_starts[k] && i < m_starts[k] + int(m_chunks[k].size()))
            return m_lastChunk;
        m_lastChunk = int(std::upper_bound(m_starts.begin(), m_starts.end(), i) - m_starts.begin()) - 1;
        return m_lastChunk;
    }

    // Number of leading elements for which before(e) holds (before is true on a prefix).
    template <typename Before>
    int bound(Before before) const
    {
        int lo = 0, hi = m_size;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (before((*this)[mid]))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    std::vector<std::vector<T>> m_chunks;
    std::vector<int> m_starts; // index of each chunk's first element
    int m_size = 0;
    mutable int m_lastChunk = 0;
};

} // namespace platform
