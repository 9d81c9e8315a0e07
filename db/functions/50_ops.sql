-- Operations that lock a row and then write, done in one call.

create or replace function pkg_lectern_ops.update_answer_key(p_questionid bigint, p_answer text)
returns void language plpgsql as $$
begin
    perform pkg_lectern_records.lock_row('ct_jg_q8examques', p_questionid, '题目');
    update ct_jg_q8examques set answer = p_answer where id = p_questionid;
end $$;

create or replace function pkg_lectern_ops.delete_sheet_now(p_sheetid bigint)
returns void language plpgsql as $$
begin
    perform pkg_lectern_records.soft_delete('ct_jg_q8examsheet', p_sheetid);
end $$;

create or replace function pkg_lectern_ops.end_activity_of_type(p_id bigint, p_typename text)
returns void language plpgsql as $$
begin
    perform q8c_examtest_end(p_id);
    if p_typename in ('随堂互动', '随堂测试') then
        perform pkg_q8class.endactivetest(p_id);
    end if;
end $$;

-- Client log lines, one per element; answers how many were stored. The lines
-- are the signed-in account's, whoever the client names.
create or replace function pkg_lectern_ops.upload_client_log(p_log text[], p_creator bigint[])
returns integer language plpgsql as $$
declare
    n integer := pkg_lectern_records.batch_size(cardinality(p_log), cardinality(p_creator));
begin
    for i in 1 .. n loop
        perform pkg_jgpt.addlog('客户端日志', null, null, null, 51, p_log[i],
                                coalesce(lectern_access.staff_id(), p_creator[i]));
    end loop;
    return n;
end $$;
