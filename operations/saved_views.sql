-- op: saved_views.select_saved_views_5 select
SELECT broken_terms FROM saved_views WHERE id = ?
