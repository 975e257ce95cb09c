/* Braceless bodies: an else-if chain without braces and without
   a final else, and loops whose body is a single if. Each body
   ends with its statement: what follows stands below it. */
int scan(const int *v, int n)
{
    int neg = 0, big = 0;
    if (n <= 0)
        return -1;
    else if (n > 1000)
        n = 1000;
    for (int i = 0; i < n; i++)
        if (v[i] < 0)
            neg++;
    while (n > 0)
        if (v[--n] > 100)
            big++;
        else if (v[n] == 0)
            break;
    return neg - big;
}
