/* Control macros, read with -m: a list walk around a block, a loop
   over the CPUs with a single statement as its body, and a guard
   whose body is an if. Each is drawn as a loop labelled with its
   name. */
int count_ready(struct list_head *head)
{
    struct task *t;
    int n = 0, cpu;
    list_for_each_entry(t, head, node) {
        if (t->ready)
            n++;
    }
    for_each_possible_cpu(cpu)
        n += pending(cpu);
    scoped_guard(mutex, &limit_lock)
        if (n > limit)
            n = limit;
    return n;
}
