/* Nested structures: a switch inside an else branch inside the body
   of a while loop. */
void count_chars(const char *s, int counts[3])
{
    while (*s) {
        if (*s >= '0' && *s <= '9') {
            counts[0]++;
        } else {
            switch (*s) {
            case ' ':
                counts[1]++;
                break;
            default:
                counts[2]++;
            }
        }
        s++;
    }
}
