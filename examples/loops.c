/* Counts the words of a line. */
int count_words(const char *s)
{
    int n = 0, in_word = 0;
    while (*s) {
        if (*s == ' ')
            in_word = 0;
        else if (!in_word) {
            in_word = 1;
            n++;
        }
        s++;
    }
    return n;
}
