/* Loops: a for loop, a while loop whose body is a single statement,
   and a do loop, whose condition is drawn below its body. */
int checksum(const char *text, int n)
{
    int sum = 0;
    for (int i = 0; i < n; i++) {
        sum = sum * 31 + text[i];
        sum = sum % 65521;
    }
    while (sum > 9999)
        sum = sum / 10;
    do {
        sum++;
    } while (sum % 7 != 0);
    return sum;
}
